// A moved installation, as the user names it: the paths a run recorded
// under an old folder are taken as the same paths under a new one
// (`kelmdbrestore restore RUN --moved-from OLD[=NEW]`). Never a guess: only
// the folders named are mapped, and every other rule of the restore holds
// for the mapped paths (restore_files.h).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal.h"

// One folder moved: `from`, as the run recorded it, is now `to`. Both full
// paths, with their separator.
struct FolderMove {
  std::string from;
  std::string to;
};

// What the moves made of a run's journal.
struct MovedJournal {
  // Every entry's path that was mapped, old and new, in the journal's
  // order, each once.
  std::vector<std::pair<std::string, std::string>> mapped;
  // The entries that lie under no folder moved (by number): they are not
  // this installation's to change, and are left.
  std::set<std::uint64_t> unmapped;
};

// Maps `contents` (the journal of a run folder in the program folder
// `here`, with its separator) by `moves`, each path by the deepest `from`
// that holds it. A folder line mapped takes the identity of its new folder:
// inside `here` none, so that it is walked from the program folder (held by
// its identity, run_folders.h); elsewhere the identity its new folder has
// now. A folder line under no `from` is dropped, so that nothing under it
// is reached; but a run made here (not `madeElsewhere`) keeps its program
// folder where no move names it.
//
// Refused, with the reason (and `contents` untouched): a folder that is not
// a full path or is a root; a `from` that holds none of the run's folders;
// the program folder mapped anywhere but to `here`, or a folder inside it
// mapped outside `here`; a `to` in the runs folder; the program folder not
// mapped at all when the run was made elsewhere (`madeElsewhere`).
std::string MapMovedJournal(const std::vector<FolderMove>& moves, const std::string& here, bool madeElsewhere,
                            JournalContents* contents, MovedJournal* moved);
