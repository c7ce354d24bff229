// Where `get` may write a path's bytes from before a run: only for a path
// inside the run's folders, beside it only while its folder is still the
// run's (run_folders.h), and never into the program's own folders.
#pragma once

#include <string>

#include "fileio/file_error.h"
#include "fileio/folder_walk.h"
#include "journal/journal.h"

enum class GetPlace {
  kNone,       // nowhere: `get` does not act on the path
  kBeside,     // beside the path (its default), or in a file the user names
  kNamedFile,  // only in a file the user names (--to): the path's folder is
               // no longer the run's (changed, a link on the way, gone)
};

// Where `get` may write the bytes `path` had before the run in `runDir`
// (with its separator), whose journal says `contents`: nowhere when the
// journal's folder lines are damaged as a whole, the path lies in none of
// the run's folders, or the run folder keeps no pre-run copy of it; else
// beside it, or only in a file the user names. The one test `get` and
// `show` (and the restore's `get=`) share.
GetPlace GetPlaceOf(const std::string& runDir, const JournalContents& contents, const std::string& path);
// The same with the journal's pre-run copies found once (PreRunCopies,
// pre_run_copies.h), for a command that asks about many paths.
class PreRunCopies;
GetPlace GetPlaceOf(const std::string& runDir, const JournalContents& contents, const PreRunCopies& copies,
                    const std::string& path);

// Whether a folder `walk` holds is the runs folder of `programDir` (with
// its separator) or one of its staging folders, each known by its identity.
bool HoldsOwnFolder(const FolderWalk& walk, const std::string& programDir);

// How the folder of a file a user named for `get` was reached.
enum class TargetReach {
  kReached,
  kIsLink,    // a folder on the way is a link
  kRefused,   // it is, or lies in, the runs folder or a staging folder; or
              // the path names no file
  kMissing,   // a folder on the way is not there (or is a file)
  kFailed,    // a folder could not be opened (`error` says why)
};

// Walks to the folder of `to` (a full path) from its root, one name at a
// time and following no link; `walk` holds it.
TargetReach ReachNamedTarget(const std::string& to, const std::string& programDir, FolderWalk* walk,
                             FileError* error);

// Where `get` writes the bytes `path` had before the run: the file `to`, a
// file the user named (`named`) or the one beside `path`, under its folder
// held in `walk`; `at` the path to write it by.
enum class GetTarget {
  kReached,
  kNone,       // `get` does not act on the path (GetPlaceOf)
  kNamedOnly,  // beside the path, where only a named file may be written
  kRefused,    // the named file's folder is, or lies in, the runs folder or
               // a staging folder, or is reached through a link
  kFailed,     // its folder is not there or cannot be opened (`error`)
};
GetTarget ReachGetTarget(const std::string& runDir, const JournalContents& contents, const std::string& path,
                         const std::string& to, bool named, FolderWalk* walk, std::string* at, FileError* error);
