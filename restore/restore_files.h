// The restore's door to files: every change a restore (and `get`'s hand-back)
// makes to a user's file, folder or to the run folder goes through a
// RestoreFiles. It is the counterpart of the run's door (journal/
// user_files.h): that one enters each change in the run's journal before it
// is made; this one undoes them, and keeps what it takes away.
//
// Its source is the one file of this layer that sees the raw changes
// (fileio/file_changes.h, fileio/link_or_copy.h); the build hides them from
// the rest of the layer and from the layers above.
//
// The rules, which the code below cites by number. Above all: a restore
// never makes things worse.
//
//  R1. It acts only inside the run's folders, reached by identity. A
//      change to a user's path takes a Reached, which only this door makes:
//      the path lies in one of the journal's folders (InRunFolders), outside
//      the runs folder and without a "." or ".." part; its folder is held,
//      checked against the identity the journal recorded, and walked down
//      without following a link (journal/run_folders.h); the change is made
//      by the held folder's path. A hand-back goes only where `get` may put
//      it (restore/get_place.h): beside the path, so reached; or in a new
//      file the user named, walked from its root without a link, never in
//      the runs folder or a staging folder.
//  R2. It never discards the last copy of anything. A file it writes over
//      or removes is first set aside in the run folder ("aside-000007"), a
//      second name or a copy, and the run folder's names flushed, before
//      the file is touched. A hand-back never writes over a file.
//  R3. It puts back only what it has checked. A pre-run copy is streamed
//      into a new file beside its destination and hashed on the way; the
//      new file takes its name only when the bytes are those the journal
//      recorded. A copy that changed, or is a link, writes nothing.
//  R4. A file put back is exactly as before the run: its bytes, and the
//      attribute set the journal kept (read-only, hidden, system, archive:
//      all four, as they were; read-only alone for a journal that kept only
//      that), its permission bits where kept, and its last-write time, all
//      set on the new file before it takes its name.
//  R5. It follows no link. A link at the path is left, and so is its
//      target; flags are cleared and set through a handle that follows no
//      link; a file with other names keeps its flags, which are theirs too
//      (kHasLinks: left).
//  R6. A folder goes only when it is empty; one that is not is left.
//  R7. A staged file the run kept in the run folder (staged_kept) goes back
//      only into its own staging folder, one of the three directly in the
//      program folder, which the door makes when it is missing (one level,
//      in the program folder reached as R1 says). It goes back as a new
//      file, checked (R3) and with its flags (R4), and never over a file of
//      its name there now: that one, a newer update dropped since, stays,
//      and so does the run's copy, in the run folder (left: staged_there).
//
// A dry run reaches the paths through the door, and changes nothing
// through it.
#pragma once

#include <string>

#include "fileio/file_error.h"
#include "fileio/folder_walk.h"
#include "journal/journal.h"
#include "journal/run_folders.h"
#include "restore/get_place.h"
#include "restore/restore_decision.h"

// A path the door reached (R1): its folder held while this lives.
class Reached {
 public:
  Reached() = default;
  Reached(Reached&&) = default;
  Reached& operator=(Reached&&) = default;

  // The path to act on, under the held folder; "" until reached.
  const std::string& at() const { return at_; }

 private:
  friend class RestoreFiles;

  FolderWalk walk_;
  std::string at_;
};

// What became of a change the door was asked to make.
struct DoorResult {
  bool ok = true;                         // false: an operation failed (`error`)
  LeftReason left = LeftReason::kNone;    // ok, not kNone: nothing was changed, for this reason
  FileError error;

  static DoorResult Done() { return DoorResult{}; }
  static DoorResult Left(LeftReason reason) { return DoorResult{true, reason, FileError{}}; }
  static DoorResult Failed(const FileError& error);
};

// What became of a hand-back's write.
enum class HandBackWrite {
  kWritten,      // the new file holds the bytes from before the run
  kCopyChanged,  // the copy no longer holds them: nothing was written
  kCopyMissing,  // the copy is gone
  kThere,        // something is at the destination: it is not overwritten
  kFailed,       // a read or write failed (`error`)
};

class RestoreFiles {
 public:
  // The door of the restore of the run folder `runDir` (with its
  // separator), whose journal says `contents` (which must outlive it).
  RestoreFiles(const std::string& runDir, const JournalContents& contents);

  // Reaches the folder where the change to `path` is made (R1):
  // RunFolderSet::ReachChange, after InRunFolders. A path outside the
  // run's folders gives kFolderChanged and nothing is held.
  Reach ReachChange(const std::string& path, Reached* reached, FileError* error) const;
  // Reaches the folder `folder` itself, as ReachChange does.
  Reach ReachFolder(const std::string& folder, Reached* reached, FileError* error) const;
  // Reaches where `get` writes `path`'s bytes from before the run: the
  // file `to`, named by the user (`named`) or beside it (R1).
  GetTarget ReachHandBack(const std::string& path, const std::string& to, bool named, Reached* reached,
                          FileError* error) const;

  // Writes the pre-run copy of entry `e` back in its place at `at`, where
  // `now` is (R2, R3, R4): a file there is set aside first; a read-only
  // one is cleared first (R5). Left: kCopyMissing, kCopyChanged, kIsLink,
  // kHardLinked.
  DoorResult WriteBack(const JournalEntry& e, const Reached& at, const PathNow& now);
  // Puts entry `e`'s flags, permission bits and time back on the file at
  // `at`, whose bytes are as before (R4, R5). A file with other names
  // (not read-only) gets a new file of its bytes, checked again, in its
  // place, and the other names keep theirs; a read-only one is left
  // (kHardLinked). Left: kChangedSince when its bytes changed meanwhile.
  DoorResult PutBackFlags(const JournalEntry& e, const Reached& at, const PathNow& now);
  // Makes the staging folder `folder` a kept staged file goes back to when
  // it is missing (R7). Any other folder is left (kFolderChanged).
  DoorResult MakeStagingFolder(const std::string& folder);
  // Puts the staged file entry `e` kept back at `at`, where nothing is
  // (R3, R4, R7): a file there, or one made there meanwhile, is left
  // (kStagedThere). Left also: kCopyMissing, kCopyChanged, kIsLink.
  DoorResult ReturnStaged(const JournalEntry& e, const Reached& at);
  // Removes the file entry `e` made at `at` (R2: set aside first; R5).
  DoorResult RemoveMadeFile(const JournalEntry& e, const Reached& at, const PathNow& now);
  // Removes the folder entry `e` made at `at` when it is empty (R6; left
  // kChangedSince when it is not).
  DoorResult RemoveMadeFolder(const Reached& at);
  // Removes the temporary file `name` a stopped run or restore left in the
  // folder `folder` reached, or in the run folder when `folder` is null:
  // no user's data, and any other name is refused. False when it stays.
  bool RemoveOwnTemporaryFile(const Reached* folder, const std::string& name);

  // Writes the pre-run copy `copyName`, which holds `before`, to the new
  // file at `at`, with before's last-write time (R1, R2, R3).
  HandBackWrite WriteHandBack(const std::string& copyName, const PreRunState& before, const Reached& at,
                              FileError* error);

 private:
  DoorResult SetAside(const JournalEntry& e, const std::string& at, const PathNow& now);

  std::string runDir_;
  const JournalContents& contents_;
  RunFolderSet folders_;
};
