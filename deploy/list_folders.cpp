#include "deploy/list_folders.h"

#include "app/install_context.h"
#include "deploy/folder_search.h"
#include "fileservices/replace.h"
#include "fileservices/safe_ops.h"
#include "platform/fileapi.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder less its one trailing separator; "D:" stays as it is.
std::string WithoutTrailingSeparator(const std::string& folder) {
  if (!folder.empty() && IsSeparator(folder.back())) return folder.substr(0, folder.size() - 1);
  return folder;
}

}  // namespace

void InstallListFolder(const std::string& stagingName, const std::string& pattern, const std::string& targetDir) {
  const std::string staging = WithoutTrailingSeparator(Context().programDir + stagingName);
  const std::string target = WithoutTrailingSeparator(targetDir);

  // Only the last level is created; a missing parent makes this fail and
  // each list then meets a target whose folder is missing.
  if (PathFits(target) && !EntryExists(target)) plat::CreateDirectoryA(target.c_str(), nullptr);

  {
    FolderSearch search(staging + "\\" + pattern, pattern);
    while (search.Next()) {
      if (search.isFolder()) continue;  // stays, and so does the staging folder
      const std::string stagedPath = staging + "\\" + search.name();
      const std::string targetPath = target + "\\" + search.name();
      // A list whose path is too long is left where it is.
      if (!PathFits(stagedPath) || !PathFits(targetPath)) continue;
      MakeNormal(stagedPath);
      MakeNormal(targetPath);
      ReplaceListFileIfNewer(stagedPath, targetPath);
      SafeDeleteFile(stagedPath);
    }
  }  // the search is closed before its folder is removed

  if (PathFits(staging)) plat::RemoveDirectoryA(staging.c_str());
}

int InstallRedesignLists() {
  InstallListFolder("temp_rlists\\", "*.asc", Context().redesignListDir);
  return 1;
}

int InstallLoadCombinationLists() {
  InstallListFolder("temp_LClists\\", "*.xml", Context().lcListDir);
  return 1;
}

int RemoveStagingFolder() {
  const std::string staging = Context().programDir + "temp_databases\\";
  {
    FolderSearch search(staging + "*.*", "*.*");
    while (search.Next()) {
      if (search.isFolder()) continue;
      const std::string path = staging + search.name();
      if (!PathFits(path)) continue;
      MakeNormal(path);
      SafeDeleteFile(path);
    }
  }
  if (PathFits(staging)) plat::RemoveDirectoryA(staging.c_str());
  return 1;
}
