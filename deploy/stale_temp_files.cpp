#include "deploy/stale_temp_files.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fileio/file_ops.h"
#include "fileio/folder_search.h"
#include "fileio/path_rules.h"
#include "platform/temp_names.h"
#include "settings/install_context.h"
#include "settings/run_folders_of.h"

namespace {

// A folder as a prefix for names: "" (the current folder) or ending in a
// separator or a colon.
std::string AsPrefix(const std::string& folder) {
  if (folder.empty()) return folder;
  const char last = folder.back();
  return (last == '\\' || last == '/' || last == ':') ? folder : folder + "\\";
}

}  // namespace

InstallReport RemoveStaleTempFiles(const InstallContext& context, UserFiles& files) {
  InstallReport report;
  Outcomes& out = report.outcomes;
  // The current folder, and each of the run's folders: a folder setting's
  // as a folder, a file setting's the folder of its file.
  std::vector<std::string> folders = {""};
  for (const RunFolderRow& row : RunFolderTable()) {
    const std::string& setting = SettingValueOf(context, row.word);
    folders.push_back(row.finding == FolderFinding::kFileSetting ? FolderPart(setting) : AsPrefix(setting));
  }
  std::set<std::string> removed;
  for (const std::string& path : context.staleTempFiles)
    if (removed.insert(PathKey(path)).second && files.RemoveOwnTemporaryFile(path)) out.push_back(RemovedOutcome(path));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  for (const std::string& folder : folders) {
    FolderSearch search(folder + pattern, pattern);
    while (search.Next()) {
      // The pattern matches "~kelmtmp" too, as Windows matches "x.*" with
      // "x": the name itself tells a temporary file of the program's.
      if (search.isFolder() || !plat::IsOwnTempName(search.name())) continue;
      const std::string path = folder + search.name();
      if (removed.insert(PathKey(path)).second && files.RemoveOwnTemporaryFile(path)) out.push_back(RemovedOutcome(path));
    }
  }
  return report;
}
