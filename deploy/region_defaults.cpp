#include "deploy/region_defaults.h"

#include "app/install_context.h"
#include "deploy/folder_search.h"
#include "fileservices/safe_ops.h"
#include "platform/fileapi.h"

namespace {

constexpr const char* kDefaultFilePattern = "*_2d*.def";

}  // namespace

void HandleExistingDefaultFile(const std::string&, const std::string&, const std::string&) {
  // The user's file is kept as it is: its settings are the user's own.
}

void DeleteInstalledDefaults() {
  const std::string& programDir = Context().programDir;
  FolderSearch search(programDir + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string path = programDir + search.name();
    if (!PathFits(path)) continue;
    MakeNormal(path);
    SafeDeleteFile(path);
  }
}

void CopyRegionDefaults(int failIfExists) {
  const InstallContext& context = Context();
  if (!IsValidRegion(context.regionIndex)) return;
  const std::string regionDir = context.programDir + "kelm__region_defaults\\" + RegionTable[context.regionIndex];
  if (!EntryExists(regionDir)) return;

  FolderSearch search(regionDir + "\\" + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string name = search.name();
    const std::string shippedPath = regionDir + "\\" + name;
    const std::string installedPath = context.programDir + name;
    if (!PathFits(shippedPath) || !PathFits(installedPath)) continue;
    MakeNormal(shippedPath);
    MakeNormal(installedPath);
    if (!SafeCopyFile(shippedPath, installedPath, failIfExists) && failIfExists) {
      HandleExistingDefaultFile(shippedPath, installedPath, name);
    }
  }
}

int InstallRegionDefaults() {
  const InstallContext& context = Context();
  // A wrong region argument must never cost the user the default files.
  if (!IsValidRegion(context.regionIndex)) return 1;
  if (context.resetRegionDefaults != 0) {
    DeleteInstalledDefaults();
    CopyRegionDefaults(0);
  } else {
    CopyRegionDefaults(1);
  }
  return 1;
}
