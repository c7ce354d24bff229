// Where the runs are kept: the folder "kelmdbconv.runs" in the program
// folder, with one run folder per run that changed a file (see
// run_folder.h for their names) and the lock that lets only one program at a
// time change the installation.
//
// A run folder holds
//   journal   the run's journal (journal.h), one entry per change;
//   000003    the pre-run copy of entry 3's file (when it needs one);
//   log       the run's log block: its first line from the folder's making,
//             the whole block once the run is over;
//   restore   the journal of its restore, once one has begun;
//   aside-000003  what its restore removed or wrote over at entry 3's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "fileio/file_error.h"
#include "fileio/file_ops.h"
#include "fileio/lock_file.h"
#include "journal/run_folder.h"

// The runs folder of a program folder (`programDir` ends in a separator),
// with its separator.
std::string RunsDir(const std::string& programDir);

constexpr const char* kJournalName = "journal";
constexpr const char* kRestoreJournalName = "restore";
constexpr const char* kRunLogCopyName = "log";
constexpr const char* kLockName = "lock";
constexpr const char* kRunningName = "running";
// Before a name like the pre-run copy's: what a restore removed or wrote
// over, kept (run_restore.h).
constexpr const char* kSetAsidePrefix = "aside-";

// The name of entry `number`'s pre-run copy in its run folder: six digits or
// more.
std::string PreRunCopyName(std::uint64_t number);

// How many run folders are read at most, the newest by number, and how
// many of those passed over are named. kelmdbconv keeps five; more are there
// only where a retirement failed time after time or folders were made by
// hand. Reading each costs opening its files, so a runs folder holding many
// more would hold every command for as long.
constexpr std::size_t kRunFoldersRead = 100;

// The run folders in `runsDir` whose number fits (IsRunFolderName), by
// runNumber number, highest first: the newest kRunFoldersRead of them. Other
// names, and files, are passed over. `found` (when not null) gets how many
// run folders there are in all: more than were given when it is above
// kRunFoldersRead.
// `error` (when not null) gets why the runs folder could not be read whole
// (none when it was, or when it is not there).
std::vector<std::string> ListRunFolders(const std::string& runsDir, std::size_t* found = nullptr,
                                        FileError* error = nullptr);

// The folders in `runsDir` named as run folders whose number does not fit
// (RunFolderNumberDoesNotFit): passed over by every run. kRunFoldersRead of
// them at most; `found` (when not null) gets how many there are in all.
std::vector<std::string> RunFoldersPassedOver(const std::string& runsDir, std::size_t* found = nullptr);

// Removes the run folder `name`: the pre-run copies and the restore's
// journal first, the run's journal last, then the folder. A file that cannot
// be removed stops it, leaving the journal and what it still needs.
FileStatus RetireRunFolder(const std::string& runsDir, const std::string& name);

// Removes the run folders beyond the `keep` newest. Gives those removed.
std::vector<std::string> RetireOldRuns(const std::string& runsDir, std::size_t keep = kRunFoldersKept);

// The marker of a run at work: written before its first step, removed after
// its log block. One found at the start of a run says the run before it was
// stopped on the way.
struct RunningMarker {
  std::uint32_t runNumber = 0;  // the number its run folder has, or would have
  LocalTime started;           // to the second
};
// Writes the marker (complete; not flushed). False when it cannot.
bool WriteRunningMarker(const std::string& runsDir, const RunningMarker& marker);
// The marker found; false when there is none, or it does not read.
bool ReadRunningMarker(const std::string& runsDir, RunningMarker* marker);
void RemoveRunningMarker(const std::string& runsDir);

// Removes the temporary files a stopped run left in the runs folder (of its
// marker) and in the run folders (of a pre-run copy or the log block's
// copy). Only the holder of the lock may.
void RemoveRunsTempFiles(const std::string& runsDir);

// Rewrites the run folder's file `path` (a restore's journal whose last
// line is torn) as its first `size` bytes, through a replacement file.
// False, with `error`, when it cannot.
bool CutRunFolderFileShort(const std::string& path, std::uint64_t size, FileError* error);

// Whether another program holds the lock now: one try, no wait, and
// nothing made where there is no lock file.
bool RunLockHeld(const std::string& runsDir);

// The lock: the file "lock" in the runs folder, held open so that no one
// else can open it. A process that dies releases it, however it dies; that
// the file is there means nothing.
class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock in `runsDir`, making the folder when it is missing (so
  // that only its maker and the administrators may write it). One
  // who holds it is waited for briefly (about two seconds). False when it
  // cannot be taken; `error` (when not null) says why: locked when another
  // holds it.
  bool Acquire(const std::string& runsDir, FileError* error);
  // Tries the lock once, without waiting and without making the runs
  // folder, for a command that only reads: false, with `error` locked,
  // while another program holds it.
  bool TryAcquire(const std::string& runsDir, FileError* error);
  void Release();
  bool held() const { return lock_.held(); }

 private:
  LockFile lock_;
};
