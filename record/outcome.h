// What a step did, or decided not to do, about each file it looked at, and
// what became of each shipped file it dealt with. Steps return these; the
// run collects them into its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_error.h"

enum class Event {
  kInstalled,   // a shipped file copied where the user had none
  kReplaced,    // the user's file replaced by a newer shipped file that differs
  kMerged,      // shipped records and the user's own, in the user's file
  kKept,        // the user's file left as it is; `reason` says why
  kBackedUp,    // the user's file copied to its backup (`other`)
  kRemoved,     // a file deleted: a staged file dealt with, a default file
                // reset, a reference database no longer needed, a stale
                // temporary file
  kCreated,     // a folder created
  kMadeNormal,  // the user's file was read-only and was made normal, and
                // nothing else was done to it
  kWaits,       // a shipped file that could not be installed stays staged
                // for the next run; `reason` says what stops it
  kLeft,        // something a staging folder holds that no step takes
  kSkipped,     // nothing done about the file; `reason` says why
};

enum class Reason {
  kNone,
  kIdentical,         // kept: the shipped file holds the same bytes
  kNotNewer,          // kept: the shipped file is not newer
  kUsersOwn,          // kept: a region default file the user already has
  kShippedMalformed,  // skipped: the shipped file is malformed (`check`
                      // names the check that failed); it goes
  kMalformed,         // the user's file is malformed (`check`)
  kIsFolder,          // the user's file is a folder
  kFolderMissing,     // the user's file's folder is missing (and the one above
                      // it too, or its name is no folder name)
  kReservedFolder,    // the user's file's folder is, or lies in, a staging
                      // folder or the runs folder: never a user's folder
  kLocked,            // still locked after the retries
  kUnreadable,        // there, but cannot be read
  kPathTooLong,       // a path longer than the product handles
  kCopyFailed,        // a copy, write or rename failed (`error`)
  kNoBackup,          // the backup could not be taken (`error`)
  kNoJournal,         // the run's journal could not take the change (`error`)
  kRemoveFailed,      // a file that was to go could not be deleted (`error`)
  kNotTaken,          // left: no step takes such a file (or folder)
  kReferenceMissing,     // waits: the reference database the merge needs
                         // is not staged (`reference`)
  kReferenceUnreadable,  // waits: it is there but cannot be read (`error`)
  kHardLinked,           // the user's file is read-only and has other names
                         // (hard links): clearing its flag would clear it on
                         // them too, so nothing replaces or removes it
  kNotAFile,          // a pipe, a device or a socket has the file's name:
                      // it is never opened
  kInvalidName,       // left: a name no Windows folder holds (it has a
                      // `\` in it, `detailPath`); never opened by that name
  kCaseDuplicate,     // left: the name differs only in letter case from
                      // one before it in the folder, which is the file
  kDiskFull,          // the user's file's folder could not be made: the disk is full (`error`)
  kNoRights,          // the user's file's folder could not be made: access denied (`error`)
  kFolderNotMade,     // the user's file's folder could not be made for another reason (`error`)
};

// The records of a merge.
struct MergeCounts {
  std::int64_t shipped = 0;     // the shipped records, which stand
  std::int64_t carried = 0;     // the user's records carried over
  std::int64_t superseded = 0;  // the user's records whose names the shipped file has
  std::int64_t differing = 0;   // of those, the ones whose values the shipped record does not hold
  std::int64_t dropped = 0;     // the user's records dropped because the reference database names them
};

// Why a file could not be used: it is malformed (`detail` names the check
// that failed) or an operation on it failed (`error`).
struct Trouble {
  std::string path;
  Reason reason = Reason::kNone;
  std::string detail;
  FileError error;

  // The file (or a folder on its way) was not there.
  bool missing() const { return error.notThere(); }
};

// How many names of the user's records carried over a merge keeps: those
// records are all in the user's file, so the log and the run's record name
// the first of them only. The records the merge replaced or dropped are
// named every one.
constexpr std::size_t kCarriedNamesKept = 20;

// What building a merged file found: the records of each kind, with their
// names in order; on failure, why.
struct BuildReport {
  MergeCounts counts;
  std::vector<std::string> carriedNames;  // the first kCarriedNamesKept
  std::vector<std::string> supersededNames;
  std::vector<std::string> differingNames;  // the superseded ones whose values differ from the shipped record's
  std::vector<std::string> droppedNames;
  Trouble trouble;
};

struct FileOutcome {
  Event event = Event::kSkipped;
  std::string path;    // the user's file (or folder) the event is about; ""
                       // when it is about a staged file alone
  std::string other;   // backed up: the backup; otherwise the staged file
  std::string reference;  // the reference database that stopped the install
  std::string staged;     // backed up: a staged file (being rebuilt) whose copy was taken, in place of `path`
  Reason reason = Reason::kNone;
  std::string check;         // malformed: the check that failed
  std::string detailPath;    // the path the reason is about: one too long, a backup not taken, an invalid name
  std::string note;          // prose for the reader: why the install was held back
  FileError error;           // why an operation failed
  bool wasReadOnly = false;  // the run cleared the user's file's read-only flag
  std::uint32_t links = 0;   // more than 1: the user's file had that many names (hard links)
  MergeCounts counts;        // merged
  // merged: the names of each kind, every one, in order
  std::vector<std::string> carriedNames;
  std::vector<std::string> supersededNames;
  std::vector<std::string> differingNames;
  std::vector<std::string> droppedNames;
};

using Outcomes = std::vector<FileOutcome>;

// What became of one shipped file: decided once, by the install that dealt
// with it.
enum class Fate {
  kNothingStaged,  // no shipped file: nothing to do
  kInstalled,      // installed as it is, where the user had none or in place of an older copy
  kMerged,         // merged with the user's file
  kNotNeeded,      // the user's file is identical or newer, or the user's own: it goes
  kWaits,          // stopped by something on the user's side: it stays staged
  kGoes,           // malformed itself: it goes
};

struct StagedFate {
  std::string staged;
  Fate fate = Fate::kNothingStaged;
  Reason cause = Reason::kNone;  // kWaits: what stops it; kGoes: kShippedMalformed
  // A shipped file that is not staged (a region's default file): it stays
  // where it was shipped whatever its fate, and one that waits is tried
  // again by the next run.
  bool unstaged = false;
};

// What an install, or a whole step, did: its outcomes in order, and the
// fates of the shipped files it dealt with.
struct InstallReport {
  Outcomes outcomes;
  std::vector<StagedFate> fates;

  void Add(InstallReport more) {
    for (FileOutcome& o : more.outcomes) outcomes.push_back(std::move(o));
    for (StagedFate& f : more.fates) fates.push_back(std::move(f));
  }
  // The staged files that wait for the next run.
  std::vector<std::string> Waiting() const {
    std::vector<std::string> waiting;
    for (const StagedFate& f : fates)
      if (f.fate == Fate::kWaits && !f.unstaged) waiting.push_back(f.staged);
    return waiting;
  }
};

// The outcome of a file (or folder) deleted.
inline FileOutcome RemovedOutcome(const std::string& path) {
  FileOutcome o;
  o.event = Event::kRemoved;
  o.path = path;
  return o;
}

// The outcome of a staged file deleted: it names the staged file alone.
inline FileOutcome RemovedStagedOutcome(const std::string& staged) {
  FileOutcome o;
  o.event = Event::kRemoved;
  o.other = staged;
  return o;
}

// Appends `more` to `out`.
inline void Append(Outcomes& out, Outcomes more) {
  for (FileOutcome& o : more) out.push_back(std::move(o));
}
