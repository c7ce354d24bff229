// The journal of a run's restore: the file "restore" in the run folder,
// written as the restore goes, so that a restore stopped anywhere and run
// again skips what was handled and checks the rest afresh.
//
// Lines, in the run's journal's form (journal_lines.h):
//   begin entries=7 crc=...                  a restore starts (again)
//   entry n=5 result=restored crc=...        entry 5 is as before the run
//   entry n=4 result=left reason=changed_since crc=...
//   end result=done crc=...                  or result=partial: files left
// Every line is flushed to the disk when written. A restore run again after
// a stop adds another begin line; nothing follows an end line. A restore
// journal larger than its limit (journal/own_files.h) is damaged.
#pragma once

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "journal/journal.h"

// Where a run stands with its restore.
enum class RestoreState {
  kNotBegun,        // no restore journal, or nothing in it
  kBegun,           // begun, not ended: stopped, to be run again
  kRestored,        // ended, every entry as before the run
  kPartlyRestored,  // ended, with files left as the user made them
};
// "not_restored", "restore_stopped", "restored", "partly_restored": the
// one set of words for a restore's state, which status, list and show give.
const char* RestoreStateWord(RestoreState state);
// The restore has an end line: there is nothing more to restore in the run.
inline bool RestoreEnded(RestoreState state) {
  return state == RestoreState::kRestored || state == RestoreState::kPartlyRestored;
}

// Why an entry's file was left as it is.
enum class LeftReason {
  kNone,          // not left: restored
  kChangedSince,  // the file is neither as the run left it nor as before
  kCopyMissing,   // the pre-run copy is not in the run folder
  kCopyChanged,   // the pre-run copy does not hold the bytes it was made of
  kBackupOfLeftFile,  // a backup of a file that is left: it is kept, since it may
                      // hold the only other copy of that file's pre-run bytes
  kOutsideRunFolders,  // the path lies in none of the folders the run used
  kEntryDamaged,       // a damaged journal line may be about the path: it cannot be judged
  kIsLink,             // the path, or a folder on the way to it below its run folder, is a
                       // symbolic link, junction or other reparse point: nothing is
                       // changed through it
  kHardLinked,         // the file is read-only and has other names (hard links):
                       // its flag, theirs too, is not cleared to replace or remove it
  kFolderChanged,      // the run folder it lies in is another folder now (or can no
                       // longer be told to be the same): nothing is changed under it
  kJournalDamaged,     // the journal's folder lines are damaged as a whole: nothing
                       // in the journal is acted on
  kStagedThere,        // a staged file the run kept: a file of its name is in its
                       // staging folder now (a newer update dropped since); it is
                       // not written over, and the run's copy stays in the run folder
};
// "changed_since", "copy_missing", "copy_changed", "backup_of_left_file",
// "outside_run_folders", "entry_damaged", "is_link", "hard_linked",
// "folder_changed", "journal_damaged", "staged_there" ("" for kNone).
const char* LeftReasonWord(LeftReason reason);

// What became of one entry.
struct HandledEntry {
  std::uint64_t number = 0;
  LeftReason left = LeftReason::kNone;
  bool restored() const { return left == LeftReason::kNone; }
};

// What a restore journal says.
struct RestoreRecord {
  RestoreState state = RestoreState::kNotBegun;
  std::vector<HandledEntry> handled;  // in the order written
  bool tornTail = false;              // its last line was torn (and is left out)
  // Each handled entry's index in `handled`, by its number, as the reading
  // fills it in.
  std::map<std::uint64_t, std::size_t> byNumber;

  // The entry's line, or null when it is not handled.
  const HandledEntry* Find(std::uint64_t number) const;
  // Some handled entry was left.
  bool anyLeft() const;
};

std::string RestoreBeginLine(std::uint64_t entries);
std::string RestoreEntryLine(const HandledEntry& entry);
std::string RestoreEndLine(bool partial);

// Reads a restore journal's bytes. False, with `problem` saying which line
// and why, when a line before the last fails its check or does not read, an
// entry comes before any begin line or twice, or anything follows the end.
bool ParseRestoreJournal(const std::string& bytes, RestoreRecord* record, std::string* problem);

// Reads the restore journal at `path`; one that is missing is a restore not
// begun (and gives kMissing).
JournalRead ReadRestoreJournal(const std::string& path, RestoreRecord* record, FileError* error,
                               std::string* problem);

class AppendFile;  // fileio/own_file_writes.h, which the restore tool does not see

// Appends to a restore journal, each line flushed to the disk before the
// call returns.
class RestoreJournalWriter {
 public:
  RestoreJournalWriter();
  ~RestoreJournalWriter();
  RestoreJournalWriter(const RestoreJournalWriter&) = delete;
  RestoreJournalWriter& operator=(const RestoreJournalWriter&) = delete;

  // Opens the journal, creating it when missing. One whose last line is
  // torn is first rewritten whole without it (through a replacement file),
  // so that the next line starts on a line of its own. False when it cannot
  // be read, is damaged, or cannot be rewritten or opened.
  bool Open(const std::string& path);
  bool Begin(std::uint64_t entries);
  bool Handled(const HandledEntry& entry);
  bool End(bool partial);
  bool Close();
  const FileError& error() const { return error_; }

 private:
  bool Append(const std::string& line);

  std::unique_ptr<AppendFile> file_;
  FileError error_;
};
