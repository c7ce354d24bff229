#include "deploy/region_defaults.h"

#include "fileservices/file_ops.h"
#include "fileservices/folder_search.h"
#include "fileservices/path_rules.h"
#include "settings/install_context.h"
#include "settings/region_table.h"

namespace {

constexpr const char* kDefaultFilePattern = "*_2d*.def";

}  // namespace

Outcomes DeleteInstalledDefaults(const std::string& programDir) {
  Outcomes out;
  FolderSearch search(programDir + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string path = programDir + search.name();
    if (!PathFits(path)) continue;
    ClearReadOnly(path);
    const FileStatus removed = RemoveFile(path);
    if (removed.missing()) continue;
    FileOutcome o;
    o.path = path;
    if (removed) {
      o.event = Event::kRemoved;
    } else {
      o.event = Event::kSkipped;
      o.reason = Reason::kRemoveFailed;
      o.error = removed.error;
    }
    out.push_back(std::move(o));
  }
  return out;
}

Outcomes CopyRegionDefaults(const InstallContext& context, CopyMode mode) {
  Outcomes out;
  if (!IsValidRegion(context.regionIndex)) return out;
  const std::string regionDir = context.programDir + "kelm__region_defaults\\" + RegionTable[context.regionIndex];
  if (Probe(regionDir) != Presence::kFolder) return out;

  FolderSearch search(regionDir + "\\" + kDefaultFilePattern, kDefaultFilePattern);
  while (search.Next()) {
    if (search.isFolder()) continue;
    const std::string name = search.name();
    const std::string shippedPath = regionDir + "\\" + name;
    const std::string installedPath = context.programDir + name;
    FileOutcome o;
    o.path = installedPath;
    o.other = shippedPath;
    if (!PathFits(shippedPath) || !PathFits(installedPath)) {
      o.reason = Reason::kPathTooLong;
      out.push_back(std::move(o));
      continue;
    }
    ClearReadOnly(shippedPath);
    ClearReadOnly(installedPath);
    const FileStatus copied = CopySafely(shippedPath, installedPath, mode);
    if (copied) {
      o.event = Event::kInstalled;
    } else if (mode == CopyMode::kKeepExisting && copied.alreadyThere()) {
      // The user's file is kept as it is: its settings are the user's own.
      o.event = Event::kKept;
      o.reason = Reason::kUsersOwn;
    } else {
      o.reason = Reason::kCopyFailed;
      o.error = copied.error;
    }
    out.push_back(std::move(o));
  }
  return out;
}

Outcomes InstallRegionDefaults(const InstallContext& context) {
  // A wrong region argument must never cost the user the default files.
  if (!IsValidRegion(context.regionIndex)) return Outcomes();
  if (context.resetRegionDefaults != 0) {
    Outcomes out = DeleteInstalledDefaults(context.programDir);
    Append(out, CopyRegionDefaults(context, CopyMode::kReplace));
    return out;
  }
  return CopyRegionDefaults(context, CopyMode::kKeepExisting);
}
