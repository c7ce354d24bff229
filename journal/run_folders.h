// The folders a run may change, known by their identity and bounded.
//
// A run's journal records the program folder, with its identity, before
// its first entry; then, right before the run's first change in each folder
// its settings name, that folder with its identity as the change found it
// (journal.h). A folder the run only looked at is not recorded, and neither
// is a root (a drive's, a share's or the file system's), which is never a
// run folder. So a journal holds exactly one program folder line and one
// line for each folder the run changed something in: one that breaks that
// is damaged as a whole, and nothing in it is acted on.
//
// The restore, `get` and `show` act under a run folder only while it is the
// folder the run recorded: held open and checked by its identity, then
// walked down one name at a time, relative to the folder before and never
// through a link (fileio/folder_walk.h). A folder that is another one now
// (swapped for a link, replaced by one of the same name) is "changed"; a
// link on the way is a link. A folder line without an identity (a journal
// written before runs recorded them, or a file system that gives none)
// counts only inside the program folder, walked from it.
#pragma once

#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "fileio/folder_walk.h"
#include "journal/journal.h"

// The word of a folder line (`what=`), which the run's log writes in its
// `uses` lines too: the program folder, or one of the folders the settings
// name (record/run_folder_table.h tells how the run finds each). Runs have
// written these words and no other since their journals had folder lines.
enum class RunFolderWord {
  kProgram,
  kShapeDatabases,
  kShapeDatabasesWhole,
  kLegacyDatabase,
  kMovingLoadLibrary,
  kSpectraLibrary,
  kWoodDatabases,
  kRedesignLists,
  kLoadCombinationLists,
};
const char* RunFolderWordText(RunFolderWord word);
// The word `text` spells; false for a word no run writes.
bool ParseRunFolderWord(const std::string& text, RunFolderWord* word);
// Whether a folder line is the program folder's.
bool IsProgramFolder(const RunFolderUse& folder);

// The folder a change to `path` is made in: the folder the file lies in,
// the one a created folder is made in.
std::string FolderOfChange(const std::string& path);

// Whether the folder `inner` is `folder` or lies below it (by PathKey).
bool FolderHolds(const std::string& folder, const std::string& inner);

// Of `folders`, the deepest that holds the folder `folder`, leaving out
// roots; null when none does.
const RunFolderUse* DeepestHolding(const std::vector<RunFolderUse>& folders, const std::string& folder);

// What makes a journal's folder lines, as ParseJournalContents read them,
// break the bounds: a word no run writes, not exactly one program folder
// line, a root or a path that is not a full one, two lines for one folder,
// or (`outOfPlace`) a folder line that is not followed by a change in it. "" when none, and
// when there is no folder line at all (no entry then lies in a run folder).

std::string FolderLinesProblem(const JournalContents& contents, bool outOfPlace);

// How a folder of the run was reached.
enum class Reach {
  kReached,        // it is the run's folder, and so is every folder on the way
  kFolderChanged,  // the run folder is another folder now (or its identity
                   // cannot be told), or a file stands where a folder was
  kIsLink,         // a folder on the way is a link now
  kMissing,        // the folder, or one on the way, is not there
  kFailed,         // a folder could not be opened (`error` says why)
};

// The folders of a run, each to be found as the run recorded it.
class RunFolderSet {
 public:
  // `programDir`: the program folder the run folder lies in, whose identity
  // stands for the program folder line's where that has none.
  RunFolderSet(const std::vector<RunFolderUse>& folders, const std::string& programDir);

  // Reaches the folder `folder`: the deepest run folder that holds it is
  // held and checked against its identity, then every name below it is
  // walked, following no link. `walk` holds what was reached.
  Reach ReachFolder(const std::string& folder, FolderWalk* walk, FileError* error) const;

  // Reaches where the change to `path` is made (FolderOfChange): kReached
  // with `at` the path to act on, under the held folder. A folder the run
  // made, itself a run folder whose parent is none, is reached as itself:
  // checked by its identity and released, `at` its own path.
  Reach ReachChange(const std::string& path, FolderWalk* walk, std::string* at, FileError* error) const;

 private:
  std::vector<RunFolderUse> folders_;
};

// Whether `path` lies in one of the run's folders (or is one), outside its
// runs folder, and without a "." or ".." part.
bool InRunFolders(const std::string& path, const std::vector<RunFolderUse>& folders);
