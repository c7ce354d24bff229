#include "deploy/region_defaults.h"

#include "fileservices/file_ops.h"
#include "fileservices/folder_search.h"
#include "fileservices/path_rules.h"
#include "settings/install_context.h"
#include "settings/region_table.h"

namespace {

constexpr const char* kDefaultFilePattern = "*_2d*.def";

}  // namespace

void HandleExistingDefaultFile(const std::string&, const std::string&, const std::string&) {
  // The user's file is kept as it is: its settings are the user's own.
}

void DeleteInstalledDefaults(const std::string& programDir) {
  FolderSearch search(programDir + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string path = programDir + search.name();
    if (!PathFits(path)) continue;
    ClearReadOnly(path);
    RemoveFile(path);
  }
}

void CopyRegionDefaults(const InstallContext& context, int failIfExists) {
  if (!IsValidRegion(context.regionIndex)) return;
  const std::string regionDir = context.programDir + "kelm__region_defaults\\" + RegionTable[context.regionIndex];
  if (Probe(regionDir) != Presence::kFolder) return;

  FolderSearch search(regionDir + "\\" + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string name = search.name();
    const std::string shippedPath = regionDir + "\\" + name;
    const std::string installedPath = context.programDir + name;
    if (!PathFits(shippedPath) || !PathFits(installedPath)) continue;
    ClearReadOnly(shippedPath);
    ClearReadOnly(installedPath);
    const CopyMode mode = failIfExists ? CopyMode::kKeepExisting : CopyMode::kReplace;
    if (!CopySafely(shippedPath, installedPath, mode) && failIfExists) {
      HandleExistingDefaultFile(shippedPath, installedPath, name);
    }
  }
}

int InstallRegionDefaults(const InstallContext& context) {
  // A wrong region argument must never cost the user the default files.
  if (!IsValidRegion(context.regionIndex)) return 1;
  if (context.resetRegionDefaults != 0) {
    DeleteInstalledDefaults(context.programDir);
    CopyRegionDefaults(context, 0);
  } else {
    CopyRegionDefaults(context, 1);
  }
  return 1;
}
