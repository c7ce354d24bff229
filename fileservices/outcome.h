// What a step did, or decided not to do, about each file it looked at.
// Steps return these; the run collects them into its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fileservices/file_error.h"

enum class Event {
  kInstalled,  // a shipped file copied where the user had none
  kReplaced,   // the user's file replaced by a newer shipped file that differs
  kMerged,     // shipped records and the user's own, in the user's file
  kKept,       // the user's file left as it is; `reason` says why
  kBackedUp,   // the user's file copied to its backup (`other`)
  kRemoved,    // a file deleted: a staged file dealt with, a default file
               // reset, a reference database no longer needed, a stale
               // temporary file
  kCreated,    // a folder created
  kSkipped,    // nothing done about the file; `reason` says why
};

enum class Reason {
  kNone,
  kIdentical,    // kept: the shipped file holds the same bytes
  kNotNewer,     // kept: the shipped file is not newer
  kUsersOwn,     // kept: a region default file the user already has
  kMalformed,    // skipped: `detail` names the check that failed
  kLocked,       // skipped: still locked after the retries
  kUnreadable,   // skipped: there, but cannot be read
  kPathTooLong,  // skipped: a path longer than the product handles
  kCopyFailed,   // skipped: a copy, write or rename failed (`error`)
  kNoBackup,     // skipped: the backup could not be taken (`error`)
  kRemoveFailed, // skipped: a file that was to go could not be deleted (`error`)
};

// The records of a merge.
struct MergeCounts {
  std::int64_t shipped = 0;     // the shipped records, which stand
  std::int64_t carried = 0;     // the user's records carried over
  std::int64_t superseded = 0;  // the user's records whose names the shipped file has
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

// The names of carried-over records that an outcome lists; the count holds
// them all.
constexpr std::size_t kListedNames = 20;

// What building a merged file found: the records of each kind, the first
// names carried over; on failure, why.
struct BuildReport {
  MergeCounts counts;
  std::vector<std::string> carriedNames;
  Trouble trouble;
};

struct FileOutcome {
  Event event = Event::kSkipped;
  std::string path;    // the file (or folder) the event is about, as the program used it
  std::string other;   // backed up: the backup; installed, replaced, merged: the staged file
  Reason reason = Reason::kNone;
  std::string detail;        // malformed: the check that failed
  FileError error;           // why an operation failed
  MergeCounts counts;        // merged
  std::vector<std::string> carriedNames;  // merged: the first kListedNames carried over, in order
};

using Outcomes = std::vector<FileOutcome>;

// The outcome of a file (or folder) deleted.
inline FileOutcome RemovedOutcome(const std::string& path) {
  FileOutcome o;
  o.event = Event::kRemoved;
  o.path = path;
  return o;
}

// Appends `more` to `out`.
inline void Append(Outcomes& out, Outcomes more) {
  for (FileOutcome& o : more) out.push_back(std::move(o));
}
