// Restoring one run: every file the run changed put back as it was before
// the run, from the last change to the first, as the run folder's journal
// and pre-run copies tell (run_store.h). A file changed since the run is
// left as the user made it.
//
// A restore keeps its own journal (restore_journal.h), a line flushed after
// each entry, so that one stopped anywhere and run again skips what it
// handled and checks the rest by hash. The caller holds the runs' lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_error.h"
#include "restore/folder_moves.h"
#include "restore/get_place.h"
#include "restore/pre_run_copies.h"
#include "journal/journal.h"
#include "restore/restore_decision.h"
#include "restore/restore_journal.h"
#include "journal/run_place.h"

struct RestoreOptions {
  // Decides everything a restore would, and changes nothing: no file, no
  // restore journal.
  bool dryRun = false;
  // In a dry run, tries the rights the restore needs: a temporary file made
  // and removed in each folder it would write (`restore --dry-run`; `show`,
  // which only reads, does not).
  bool tryRights = false;
  // The folders the installation was moved from, each to its folder now
  // (folder_moves.h): a run made in another program folder is restored
  // here only through them.
  std::vector<FolderMove> moves;
};

enum class EntryFate {
  kRestored,  // as before the run (or, in a dry run, would be)
  kLeft,      // left as it is (see the reason)
  kFailed,    // an operation failed (see the error); the restore stopped there
};

struct EntryReport {
  std::uint64_t number = 0;
  JournalAction action = JournalAction::kReplaced;
  std::string path;
  RestoreStep step = RestoreStep::kNothing;  // what was done (kNothing for an earlier one)
  EntryFate fate = EntryFate::kRestored;
  LeftReason reason = LeftReason::kNone;  // kLeft: why
  FileError error;                        // kFailed: why
  bool earlier = false;                   // handled by an earlier restore that was stopped
  std::size_t damagedLine = 0;            // kEntryDamaged: the damaged line about the path
  bool preRunCopy = false;                // kLeft: the run folder holds a copy of the
                                          // path's bytes before the run (see FindPreRunCopy)
  GetPlace get = GetPlace::kNone;         // kLeft: where `get` hands them back
};

enum class RestoreResult {
  kDone,     // every entry as before the run
  kPartial,  // done, with files left as they are
  kFailed,   // stopped: a journal unreadable or damaged, or an operation
             // failed; nothing is lost, and a restore run again goes on
};
// "done", "partial", "failed".
const char* RestoreResultWord(RestoreResult result);

struct RestoreReport {
  RestoreResult result = RestoreResult::kDone;
  // Every entry, the last first; those after a failure are not reached and
  // not listed.
  std::vector<EntryReport> entries;
  // The folders the run used, as its journal records them.
  std::vector<RunFolderUse> folders;
  // The journal's damaged lines: each one's path is left, with every entry
  // on it.
  std::vector<DamagedLine> damagedLines;
  // The temporary files left by the run (or a stopped restore) beside the
  // entries' files, removed.
  std::vector<std::string> tempFilesRemoved;
  // kFailed when no entry failed: what could not be done, and the error.
  std::string failure;
  FileError error;
  // A dry run's rights test: the folders the restore would write in where
  // a temporary file could not be made, each with its error. Any makes the
  // result kFailed, as the restore would be.
  std::vector<std::pair<std::string, FileError>> wouldFail;
  // The run had been restored already: nothing was done.
  bool alreadyEnded = false;
  // The run's journal is damaged as a whole (larger than its limit):
  // nothing was done, kFailed, and running it again cannot help.
  bool journalDamaged = false;
  // The staged files the run kept that are in their staging folders again
  // (put back by this restore, or by an earlier one that was stopped): the
  // update is staged again, for the run's command to do again.
  std::size_t stagedBack = 0;
  // Where the run was made. When it was made in another program folder
  // than the one the run folder lies in (a copied, moved or renamed
  // installation), nothing was done: kFailed, with `place` naming both.
  RunPlaceCheck place;
  // With moves: every entry's path mapped, old and new. A move refused
  // (MapMovedJournal) did nothing: kFailed, with `failure` saying why.
  std::vector<std::pair<std::string, std::string>> mapped;
  bool movesRefused = false;
};

// What became of a hand-back of a pre-run copy (HandBackPreRunCopy).
enum class HandBack {
  kWritten,      // the file holds the path's bytes from before the run
  kNotInRun,     // the run did not change the path
  kOutside,      // the path lies in none of the run's folders, or the
                 // journal's folder lines are damaged as a whole: nothing written
  kNamedOnly,    // the path's folder is no longer the run's: only a file
                 // the user names (`named`) is written
  kTargetRefused,  // the file named lies in the runs folder or a staging
                   // folder, or is reached through a link: nothing written
  kNoneBefore,   // the path had no file before the run
  kNoCopy,       // the run folder keeps no copy of them (or it is gone)
  kCopyChanged,  // the copy no longer holds them: nothing was written
  kTargetThere,  // something is at the destination: it is not overwritten
  kFailed,       // a read or write failed (`error` says why)
  kJournalDamaged,  // the run's journal is damaged as a whole (larger than its limit): nothing is believed
};

// Writes the bytes `path` had before the run in `runDir` (with its
// separator) to the new file `to`, streamed from the pre-run copy and
// checked against the journal's hash before the file takes its name; the
// file gets the pre-run last-write time. Never overwrites a file. `to` is
// beside `path` unless `named` (a file the user named): beside, it is
// written under the path's run folder, reached as GetPlaceOf reaches it;
// named, its folder is walked from its root, following no link, and must
// be neither the runs folder nor a staging folder nor in one.
HandBack HandBackPreRunCopy(const std::string& runDir, const std::string& path, const std::string& to, bool named,
                            FileError* error);

// Restores the run in `runDir` (with its separator), when it was made in
// the program folder that holds it; a run made elsewhere is not touched,
// unless `options.moves` name where its folders are now. An entry under no
// folder moved is left (kOutsideRunFolders).
RestoreReport RestoreRun(const std::string& runDir, const RestoreOptions& options = RestoreOptions());
