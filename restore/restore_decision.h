// What a restore does to one journal entry's path, decided from what is
// there now: the same decision for a restore and for a dry run, which
// changes nothing and so keeps what each entry would leave in a view of its
// own (RestoreView).
#pragma once

#include <cstdint>
#include <optional>

#include <map>
#include <string>

#include "fileio/content_hash.h"
#include "fileio/file_error.h"
#include "fileio/file_time.h"
#include "journal/journal.h"
#include "restore/restore_journal.h"

// What is at a path.
struct PathNow {
  enum class Kind { kAbsent, kFile, kFolder, kLink };  // kLink: a link of any kind, not looked through
  Kind kind = Kind::kAbsent;
  ContentHash hash;  // a file's
  bool readOnly = false;
  std::uint32_t attributes = 0;       // its kept attributes (file_ops.h)
  std::optional<std::uint32_t> mode;  // its permission bits, where kept
  FileTimeStamp lastWrite = 0;
};

enum class RestoreStep {
  kNothing,         // already as before the run
  kSetFlagAndTime,  // the bytes are as before; the flag and time are put back
  kWriteCopy,       // the pre-run copy is written back over (or in place of) the file
  kRemoveFile,      // the run made the file; it goes
  kRemoveFolder,    // the run made the folder; it goes (it is empty)
  kLeave,           // left as it is (see the reason)
};
// "nothing", "flag_and_time", "written_back", "removed", "folder_removed", "left".
const char* RestoreStepWord(RestoreStep step);

struct RestoreDecision {
  RestoreStep step = RestoreStep::kNothing;
  LeftReason reason = LeftReason::kNone;  // kLeave: why
};

// The decision by the path alone: the file as before the entry's change
// (its flag and time are set back), as the change left it (put back), or
// neither (left: changed since). kWriteCopy is still subject to the copy
// being good, and kRemoveFolder to the folder being empty (DecideEntry
// checks both).
RestoreDecision DecideByPath(const JournalEntry& entry, const PathNow& now);

// What is at the paths, as a restore sees them: the disk, and, in a dry
// run, what the entries decided so far would have left there.
class RestoreView {
 public:
  explicit RestoreView(bool dryRun) : dryRun_(dryRun) {}

  // What is at `path`, a file hashed. False, with `error`, when it cannot
  // be told (the path unreadable, locked, the read failing).
  bool Look(const std::string& path, PathNow* now, FileError* error) const;
  // No file or folder is in the folder.
  bool FolderEmpty(const std::string& folder) const;
  // Whether the copy is there and holds the bytes of `hash`: `problem`
  // gets kNone, or why not. False, with `error`, when it cannot be read.
  bool CheckCopy(const std::string& copyPath, const ContentHash& hash, LeftReason* problem, FileError* error) const;
  // Records, in a dry run, what the step would leave at the path; nothing in
  // a restore, which looks at the disk.
  void Assume(const std::string& path, const PathNow& now);
  // Whether, in a dry run, an entry decided so far would have left
  // something (or nothing) at the path.
  bool Assumes(const std::string& path) const;
  bool dryRun() const { return dryRun_; }

 private:
  bool dryRun_;
  std::map<std::string, PathNow> assumed_;  // by PathKey (path_rules.h)
};

// The whole decision for an entry: DecideByPath, then the copy and the
// folder checked (`runDir`, with its separator, holds the copies). `now`
// gets what is at the path. False, with `error`, when what is there cannot
// be told.
bool DecideEntry(const JournalEntry& entry, const std::string& runDir, const RestoreView& view, PathNow* now,
                 RestoreDecision* decision, FileError* error);

// What the step leaves at the entry's path.
PathNow StateAfter(const JournalEntry& entry, const RestoreDecision& decision, const PathNow& now);
