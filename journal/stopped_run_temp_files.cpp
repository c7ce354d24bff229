/*
 * Finds the temporary files a stopped run left beside the files it was changing. It picks the run
 * folder, reads its journal together with the check of its place, and searches the folders the
 * entries name. Nothing is removed here: the caller gets the paths.
 */
#include "journal/stopped_run_temp_files.h"

#include <set>

#include "fileio/folder_search.h"
#include "fileio/path_rules.h"
#include "journal/journal.h"
#include "journal/run_folder.h"
#include "journal/run_folders.h"
#include "journal/run_place.h"
#include "journal/run_store.h"
#include "platform/temp_names.h"

std::vector<std::string> StoppedRunTempFiles(const std::string& runsDir, std::uint32_t runNumber) {
  std::vector<std::string> found;
  std::string runDir;
  for (const std::string& name : ListRunFolders(runsDir)) {
    RunFolderId id;
    // The names come newest first, so with `runNumber` 0 the first one that parses is taken.
    if (ParseRunFolderName(name, &id) && (id.runNumber == runNumber || runNumber == 0)) {
      runDir = runsDir + name + "\\";
      break;
    }
  }
  if (runDir.empty()) return found;
  // A run made in another program folder (this one a copy or a move of
  // it) names that installation's folders: nothing is looked for there.
  JournalContents contents;
  RunPlaceCheck place;
  FileError error;
  if (ReadRunFolderJournal(runDir, &contents, &place, &error) != JournalRead::kRead ||
      !contents.foldersProblem.empty() || !contents.problem.empty() || place.elsewhere())
    return found;

  const std::string pattern = std::string(plat::kTempPrefix) + "*";
  std::set<std::string> searched;
  for (const JournalEntry& e : contents.entries) {
    if (e.path.empty() || !InRunFolders(e.path, contents.folders)) continue;
    // A created folder is searched itself: "C:\D\new" gives "C:\D\new\", while a file "C:\D\a.txt"
    // gives "C:\D\".
    const std::string folder = e.action == JournalAction::kFolderCreated
                                   ? WithoutTrailingSeparators(e.path) + "\\"
                                   : FolderPart(e.path);
    // Many entries can share a folder; the set of path keys lets it be searched once, so no file
    // is listed twice.
    if (folder.empty() || !searched.insert(PathKey(folder)).second) continue;
    FolderSearch search(folder + pattern, pattern);
    while (search.Next())
      if (!search.isFolder() && plat::IsOwnTempName(search.name())) found.push_back(folder + search.name());
  }
  return found;
}
