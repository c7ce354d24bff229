#include "deploy/list_folders.h"

#include "fileservices/file_ops.h"
#include "fileservices/folder_search.h"
#include "fileservices/path_rules.h"
#include "fileservices/replace.h"
#include "settings/install_context.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder less its one trailing separator; "D:" stays as it is.
std::string WithoutTrailingSeparator(const std::string& folder) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder.substr(0, folder.size() - 1);
  return folder;
}

}  // namespace

void InstallListFolder(const InstallContext& run, const std::string& stagingName, const std::string& pattern,
                       const std::string& targetDir) {
  const std::string staging = WithoutTrailingSeparator(run.programDir + stagingName);
  const std::string target = WithoutTrailingSeparator(targetDir);

  // Only the last level is created; a missing parent makes this fail and
  // each list then meets a target whose folder is missing.
  if (PathFits(target) && Probe(target) == Presence::kMissing) CreateFolder(target);

  {
    FolderSearch search(staging + "\\" + pattern, pattern);
    while (search.Next()) {
      if (search.isFolder()) continue;  // stays, and so does the staging folder
      const std::string stagedPath = staging + "\\" + search.name();
      const std::string targetPath = target + "\\" + search.name();
      // A list whose path is too long is left where it is.
      if (!PathFits(stagedPath) || !PathFits(targetPath)) continue;
      ClearReadOnly(stagedPath);
      ClearReadOnly(targetPath);
      ReplaceListFileIfNewer(stagedPath, targetPath);
      RemoveFile(stagedPath);
    }
  }  // the search is closed before its folder is removed

  if (PathFits(staging)) RemoveEmptyFolder(staging);
}

int InstallRedesignLists(const InstallContext& run) {
  InstallListFolder(run, "temp_rlists\\", "*.asc", run.redesignListDir);
  return 1;
}

int InstallLoadCombinationLists(const InstallContext& run) {
  InstallListFolder(run, "temp_LClists\\", "*.xml", run.lcListDir);
  return 1;
}

int RemoveStagingFolder(const InstallContext& run) {
  const std::string staging = run.stagingDir();
  {
    FolderSearch search(staging + "*.*", "*.*");
    while (search.Next()) {
      if (search.isFolder()) continue;
      const std::string path = staging + search.name();
      if (!PathFits(path)) continue;
      ClearReadOnly(path);
      RemoveFile(path);
    }
  }
  if (PathFits(staging)) RemoveEmptyFolder(staging);
  return 1;
}
