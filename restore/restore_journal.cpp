/*
 * Turns restore journal lines into a RestoreRecord and back. Reading passes each line through
 * RestoreJournalReader, which checks its seal, its fields and its place in the order begin,
 * entries, end; Finish then tells a torn last line from damage. RestoreJournalWriter appends
 * sealed lines, after its Open has read the journal and cut off a torn tail. ParseLine and the
 * functions that build lines must agree on words and field names, since a restore run again reads
 * what the last one wrote.
 */
#include "restore/restore_journal.h"

#include <algorithm>

#include "fileio/file_stream.h"
#include "fileio/own_file_writes.h"
#include "journal/journal_lines.h"
#include "journal/own_files.h"
#include "journal/run_store.h"

namespace {

struct ReasonName {
  LeftReason reason;
  const char* word;
};

// Used both to write a reason and to read it back. A reason without a row would be written as an
// empty word, which ParseReason refuses; kNone needs none, as a restored entry is written without
// a reason. Changing a word makes journals already on disk unreadable.
const ReasonName kReasons[] = {
    {LeftReason::kChangedSince, "changed_since"},
    {LeftReason::kStagedThere, "staged_there"},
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

struct Line {
  LineKind kind = LineKind::kBegin;
  // `left` starts as kNone, and a "restored" line relies on that: ParseLine sets only its number.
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
    std::uint64_t entries = 0;
    line->kind = LineKind::kBegin;
    // The count must read as a number but is not kept or compared with the entries that follow.
    return r.TakeNumber("entries", &entries) && r.AllTaken();
  }
  if (type == "entry") {
    line->kind = LineKind::kEntry;
    if (!r.TakeNumber("n", &line->entry.number) || !r.Take("result", &word)) return false;
    if (word == "left") {
      if (!r.Take("reason", &word) || !ParseReason(word, &line->entry.left)) return false;
    } else if (word != "restored") {
      return false;
    }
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

// Reads a restore journal a line at a time, as it comes (each without its
// line feed, and whether it had one). A line that fails is held back: it
// is the torn last line unless another follows it.
class RestoreJournalReader {
 public:
  explicit RestoreJournalReader(RestoreRecord* record) : record_(record) { *record_ = RestoreRecord{}; }

  void Add(const std::string& text, bool ended) {
    const std::string at = "line " + std::to_string(++lines_);
    if (!problem_.empty()) return;
    if (failed_) {
      problem_ = failedAt_ + " is damaged";
      return;
    }
    Line line;
    std::string body;
    // A line without its line feed fails even if its seal holds, since the next line appended
    // would run on from it.
    if (!ended || !UnsealJournalLine(text, &body) || !ParseLine(body, &line)) {
      failed_ = true;
      failedAt_ = at;
      return;
    }
    // The 1 is the line feed, which `text` lacks. Lines of 40 and 50 bytes give 41 + 51 = 92, the
    // length Open cuts a torn journal to.
    intact_ += text.size() + 1;
    // Tested before the kind, so a begin line after the end is refused too.
    if (RestoreEnded(record_->state)) {
      problem_ = at + " follows the end";
      return;
    }
    switch (line.kind) {
      case LineKind::kBegin:
        // A later begin leaves `handled` as it is, so entries handled before a stop stay handled.
        record_->state = RestoreState::kBegun;
        break;
      case LineKind::kEntry:
        if (record_->state == RestoreState::kNotBegun) {
          problem_ = at + ": an entry before the begin line";
          return;
        }
        // The size before push_back is the index the entry is about to get; emplace refuses a
        // number already there.
        if (!record_->byNumber.emplace(line.entry.number, record_->handled.size()).second) {
          problem_ = at + ": entry " + std::to_string(line.entry.number) + " a second time";
          return;
        }
        record_->handled.push_back(line.entry);
        break;
      case LineKind::kEnd:
        if (record_->state == RestoreState::kNotBegun) {
          problem_ = at + ": the end before the begin line";
          return;
        }
        record_->state = line.partial ? RestoreState::kPartlyRestored : RestoreState::kRestored;
        break;
    }
  }

  // After the last line: false, with `problem`, when the journal is
  // damaged. A line that failed last was torn.
  bool Finish(std::string* problem) {
    record_->tornTail = failed_ && problem_.empty();
    *problem = problem_;
    return problem_.empty();
  }
  // The bytes of the lines before a torn last line.
  std::uint64_t intactBytes() const { return intact_; }

 private:
  RestoreRecord* record_;
  std::size_t lines_ = 0;
  bool failed_ = false;   // a line failed: the torn last line, unless one follows
  std::string failedAt_;  // "line N" of that line
  std::string problem_;
  std::uint64_t intact_ = 0;
};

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

const HandledEntry* RestoreRecord::Find(std::uint64_t number) const {
  // The index serves only when its size shows that it covers `handled`; a record filled without it
  // is searched in order.
  if (byNumber.size() == handled.size()) {
    const auto found = byNumber.find(number);
    return found == byNumber.end() ? nullptr : &handled[found->second];
  }
  for (const HandledEntry& h : handled)
    if (h.number == number) return &h;
  return nullptr;
}

// Leaves out kStagedThere as RestoreRun does for new entries, so earlier and new ones count alike
// towards a partial result.
bool RestoreRecord::anyLeft() const {
  for (const HandledEntry& h : handled)
    if (!h.restored() && h.left != LeftReason::kStagedThere) return true;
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

// On false the record still holds what was read before the problem, so it must not be taken for
// the whole journal.
bool ParseRestoreJournal(const std::string& bytes, RestoreRecord* record, std::string* problem) {
  RestoreJournalReader reader(record);
  ForEachLine(bytes, [&](const std::string& line, bool ended) { reader.Add(line, ended); });
  return reader.Finish(problem);
}

namespace {

// Reads the restore journal at `path` a line at a time; `intactBytes`, when
// not null, gets the bytes of its lines before a torn last line.
JournalRead ReadRestoreJournalLines(const std::string& path, RestoreRecord* record, FileError* error,
                                    std::string* problem, std::uint64_t* intactBytes) {
  RestoreJournalReader reader(record);
  problem->clear();
  const JournalRead read = ReadJournalLines(
      path, kRestoreJournalLimit, [&](const std::string& line, bool ended) { reader.Add(line, ended); }, error,
      problem);
  // Lines may have reached the reader before the read failed, so the record is reset rather than
  // left half filled.
  if (read != JournalRead::kRead) {
    *record = RestoreRecord{};
    return read;
  }
  if (intactBytes) *intactBytes = reader.intactBytes();
  return reader.Finish(problem) ? JournalRead::kRead : JournalRead::kDamaged;
}

}  // namespace

JournalRead ReadRestoreJournal(const std::string& path, RestoreRecord* record, FileError* error,
                               std::string* problem) {
  return ReadRestoreJournalLines(path, record, error, problem, nullptr);
}

// ---- RestoreJournalWriter ----

RestoreJournalWriter::RestoreJournalWriter() : file_(new AppendFile) {}
// Defined here, where AppendFile is complete: the header only declares it, and unique_ptr needs
// the whole type to delete it.
RestoreJournalWriter::~RestoreJournalWriter() = default;

// An ended journal opens too, so the caller checks RestoreEnded first, as RestoreRun does; a line
// added after the end would make the journal damaged.
bool RestoreJournalWriter::Open(const std::string& path) {
  error_ = FileError{};
  RestoreRecord record;
  std::string problem;
  std::uint64_t intact = 0;
  switch (ReadRestoreJournalLines(path, &record, &error_, &problem, &intact)) {
    case JournalRead::kRead:
    case JournalRead::kMissing: break;
    case JournalRead::kFailed: return false;
    case JournalRead::kDamaged: error_ = FileError{ErrorKind::kOther, 0}; return false;
  }
  error_ = FileError{};
  // The cut must come before the file is opened for appending. Without it the next line would join
  // the torn remainder and fail its check, and one more line would make the whole journal damaged.
  if (record.tornTail && !CutRunFolderFileShort(path, intact, &error_)) return false;
  if (!file_->Open(path)) {
    error_ = file_->error();
    return false;
  }
  return true;
}

bool RestoreJournalWriter::Append(const std::string& line) {
  // After a failed flush the line may still be in the file; nothing here takes it back.
  if (file_->Write(line) && file_->Flush()) return true;
  error_ = file_->error();
  return false;
}

bool RestoreJournalWriter::Begin(std::uint64_t entries) { return Append(RestoreBeginLine(entries)); }

// Call once for each number, since a second line for it makes the journal damaged. RestoreRun
// calls it after the change is made, so a stop in between leaves the entry to be judged afresh.
bool RestoreJournalWriter::Handled(const HandledEntry& entry) { return Append(RestoreEntryLine(entry)); }

bool RestoreJournalWriter::End(bool partial) { return Append(RestoreEndLine(partial)); }

bool RestoreJournalWriter::Close() {
  // A file that is not open counts as closed.
  if (!file_->IsOpen() || file_->Close()) return true;
  error_ = file_->error();
  return false;
}
