/*
 * Writes and reads the journal of a restore: a begin line, a line for each entry dealt with, and
 * an end line that says whether the restore was complete. Reading runs each line through one
 * parser and then checks its place against the state built up in the record, so order is enforced
 * there and not by the writer. The writer's Open reads the existing file with the same parser
 * before it appends, and each later call puts one line on the disk before it returns true.
 */
#include "journal/restore_journal.h"

#include <set>

#include "fileio/file_changes.h"
#include "fileio/file_stream.h"
#include "journal/journal_lines.h"

namespace {

struct ReasonName {
  LeftReason reason;
  const char* word;
};

// Used in both directions, for writing a reason and for reading it back. The words are stored in
// journals: changing one makes lines that hold the old word unreadable.
const ReasonName kReasons[] = {
    {LeftReason::kChangedSince, "changed_since"},
    {LeftReason::kCopyMissing, "copy_missing"},
    {LeftReason::kCopyChanged, "copy_changed"},
    {LeftReason::kBackupOfLeftFile, "backup_of_left_file"},
    {LeftReason::kOutsideRunFolders, "outside_run_folders"},
    {LeftReason::kEntryDamaged, "entry_damaged"},
    {LeftReason::kIsLink, "is_link"},
    {LeftReason::kHardLinked, "hard_linked"},
    {LeftReason::kFolderChanged, "folder_changed"},
    {LeftReason::kJournalDamaged, "journal_damaged"},
};

bool ParseReason(const std::string& word, LeftReason* reason) {
  for (const ReasonName& r : kReasons) {
    if (word == r.word) {
      *reason = r.reason;
      return true;
    }
  }
  return false;
}

enum class LineKind { kBegin, kEntry, kEnd };

// Which members count depends on `kind`: `entry` for an entry line, `partial` for an end line.
struct Line {
  LineKind kind = LineKind::kBegin;
  HandledEntry entry;
  bool partial = false;
};

// Reads one sealed line's body. False when it does not read.
bool ParseLine(const std::string& body, Line* line) {
  std::string type, word;
  LogFields fields;
  if (!ParseJournalBody(body, &type, &fields)) return false;
  JournalFieldReader r(fields);
  if (type == "begin") {
    // The count must read as a number, but it is not kept or compared with the entries that
    // follow.
    std::uint64_t entries = 0;
    line->kind = LineKind::kBegin;
    return r.TakeNumber("entries", &entries) && r.AllTaken();
  }
  if (type == "entry") {
    line->kind = LineKind::kEntry;
    if (!r.TakeNumber("n", &line->entry.number) || !r.Take("result", &word)) return false;
    // A restored entry leaves `left` untouched, so the caller must pass a fresh Line for each
    // call.
    if (word == "left") {
      if (!r.Take("reason", &word) || !ParseReason(word, &line->entry.left)) return false;
    } else if (word != "restored") {
      return false;
    }
    // Refuses surplus fields, such as a reason after result=restored.
    return r.AllTaken();
  }
  if (type == "end") {
    line->kind = LineKind::kEnd;
    if (!r.Take("result", &word) || (word != "done" && word != "partial")) return false;
    line->partial = word == "partial";
    return r.AllTaken();
  }
  return false;
}

// The bytes of the whole lines of a journal whose last line is torn.
std::size_t IntactBytes(const std::string& bytes) {
  const std::vector<JournalLine> lines = SplitJournalLines(bytes);
  if (lines.empty() || lines.back().sealed) return bytes.size();
  // With whole lines ending at 40 and 90 and a torn one after them, this gives 90; a lone torn
  // line gives 0.
  return lines.size() == 1 ? 0 : lines[lines.size() - 2].end;
}

}  // namespace

const char* RestoreStateWord(RestoreState state) {
  switch (state) {
    case RestoreState::kNotBegun: return "not_restored";
    case RestoreState::kBegun: return "restore_stopped";
    case RestoreState::kRestored: return "restored";
    case RestoreState::kPartlyRestored: return "partly_restored";
  }
  return "state";
}

const char* LeftReasonWord(LeftReason reason) {
  for (const ReasonName& r : kReasons)
    if (r.reason == reason) return r.word;
  return "";
}

// The pointer goes into `handled`, so it holds only while that list is unchanged.
const HandledEntry* RestoreRecord::Find(std::uint64_t number) const {
  for (const HandledEntry& h : handled)
    if (h.number == number) return &h;
  return nullptr;
}

bool RestoreRecord::anyLeft() const {
  for (const HandledEntry& h : handled)
    if (!h.restored()) return true;
  return false;
}

std::string RestoreBeginLine(std::uint64_t entries) {
  std::string line = "begin";
  PutJournalField(&line, "entries", std::to_string(entries));
  return SealJournalLine(line);
}

std::string RestoreEntryLine(const HandledEntry& entry) {
  std::string line = "entry";
  PutJournalField(&line, "n", std::to_string(entry.number));
  if (entry.restored()) {
    PutJournalField(&line, "result", "restored");
  } else {
    PutJournalField(&line, "result", "left");
    PutJournalField(&line, "reason", LeftReasonWord(entry.left));
  }
  return SealJournalLine(line);
}

std::string RestoreEndLine(bool partial) {
  std::string line = "end";
  PutJournalField(&line, "result", partial ? "partial" : "done");
  return SealJournalLine(line);
}

bool ParseRestoreJournal(const std::string& bytes, RestoreRecord* record, std::string* problem) {
  *record = RestoreRecord{};
  problem->clear();
  std::set<std::uint64_t> seen;
  for (const JournalLine& l : SplitJournalLines(bytes)) {
    const std::string at = "line " + std::to_string(l.number);
    Line line;
    if (!l.sealed || !ParseLine(l.body, &line)) {
      // A last line that does not read ends the reading without failing it: the state and entries
      // from the lines before it stand. Anywhere else the same line makes the whole parse fail.
      if (l.last) {
        record->tornTail = true;
        break;
      }
      *problem = at + " is damaged";
      return false;
    }
    // Comes after the check for a torn line, so a torn last line behind the end line is still
    // accepted as a torn tail.
    if (RestoreEnded(record->state)) {
      *problem = at + " follows the end";
      return false;
    }
    switch (line.kind) {
      case LineKind::kBegin:
        // A further begin line is accepted until an end line is read, and the entries already
        // gathered are kept.
        record->state = RestoreState::kBegun;
        break;
      case LineKind::kEntry:
        if (record->state == RestoreState::kNotBegun) {
          *problem = at + ": an entry before the begin line";
          return false;
        }
        // The numbers need not rise, but none may come twice: 3, 5, 3 fails at the third entry.
        if (!seen.insert(line.entry.number).second) {
          *problem = at + ": entry " + std::to_string(line.entry.number) + " a second time";
          return false;
        }
        record->handled.push_back(line.entry);
        break;
      case LineKind::kEnd:
        if (record->state == RestoreState::kNotBegun) {
          *problem = at + ": the end before the begin line";
          return false;
        }
        record->state = line.partial ? RestoreState::kPartlyRestored : RestoreState::kRestored;
        break;
    }
  }
  return true;
}

JournalRead ReadRestoreJournal(const std::string& path, RestoreRecord* record, FileError* error,
                               std::string* problem) {
  *record = RestoreRecord{};
  problem->clear();
  std::string bytes;
  const JournalRead read = ReadJournalBytes(path, &bytes, error);
  if (read != JournalRead::kRead) return read;
  // On kDamaged the record still holds what was read before the bad line, so callers must go by
  // the result.
  return ParseRestoreJournal(bytes, record, problem) ? JournalRead::kRead : JournalRead::kDamaged;
}

// ---- RestoreJournalWriter ----

bool RestoreJournalWriter::Open(const std::string& path) {
  error_ = FileError{};
  std::string bytes;
  switch (ReadOwnFile(path, &bytes, &error_)) {
    case WholeFileRead::kRead: break;
    // A missing journal is treated as an empty one, which parses to a fresh record.
    case WholeFileRead::kMissing: bytes.clear(); break;
    case WholeFileRead::kFailed: return false;
  }
  // Drops whatever the read left behind, as a missing file is no failure here.
  error_ = FileError{};
  RestoreRecord record;
  std::string problem;
  if (!ParseRestoreJournal(bytes, &record, &problem)) {
    // A damaged journal is refused and left as it is; the text in `problem` is not passed on.
    error_ = FileError{ErrorKind::kOther, 0};
    return false;
  }
  if (record.tornTail) {
    // A line appended behind a torn one would leave the torn one no longer last, and the next read
    // would call the journal damaged. So the file is first replaced by its intact bytes, and only
    // then opened for appending.
    const std::size_t intact = IntactBytes(bytes);
    ReplacementFile whole;
    if (!whole.Begin(path) || !whole.Write(bytes.data(), intact) || !CommitReplacement(whole)) {
      // Keeps a failure from being reported with an empty error.
      error_ = whole.error().none() ? UnexplainedError() : whole.error();
      return false;
    }
  }
  if (!file_.Open(path)) {
    error_ = file_.error();
    return false;
  }
  return true;
}

bool RestoreJournalWriter::Append(const std::string& line) {
  // True only once the line is written and flushed, so a caller may count on it after a stop.
  if (file_.Write(line) && file_.Flush()) return true;
  error_ = file_.error();
  return false;
}

bool RestoreJournalWriter::Begin(std::uint64_t entries) { return Append(RestoreBeginLine(entries)); }

bool RestoreJournalWriter::Handled(const HandledEntry& entry) { return Append(RestoreEntryLine(entry)); }

bool RestoreJournalWriter::End(bool partial) { return Append(RestoreEndLine(partial)); }

bool RestoreJournalWriter::Close() {
  // Closing a writer whose file is not open succeeds.
  if (!file_.IsOpen() || file_.Close()) return true;
  error_ = file_.error();
  return false;
}
