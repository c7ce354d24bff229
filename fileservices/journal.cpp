#include "fileservices/journal.h"

#include <cstdlib>
#include <map>

#include "fileservices/file_stream.h"
#include "fileservices/log_value.h"

namespace {

struct ActionName {
  JournalAction action;
  const char* word;
};

const ActionName kActions[] = {
    {JournalAction::kReplaced, "replaced"},
    {JournalAction::kMerged, "merged"},
    {JournalAction::kInstalled, "installed"},
    {JournalAction::kRemoved, "removed"},
    {JournalAction::kMadeNormal, "made_normal"},
    {JournalAction::kSettingsRewritten, "settings_rewritten"},
    {JournalAction::kBackupWritten, "backup_written"},
    {JournalAction::kFolderCreated, "folder_created"},
};

const char kCheckKey[] = " crc=";
const std::size_t kCheckDigits = 16;

std::string Hex64(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(kCheckDigits, '0');
  for (std::size_t i = 0; i < kCheckDigits; ++i) text[kCheckDigits - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

// Adds " key=value".
void Put(std::string* line, const char* key, const std::string& value) {
  *line += ' ';
  *line += key;
  *line += '=';
  *line += LogValue(value);
}

// Ends the line with its check and CR LF.
std::string Sealed(std::string body) {
  const std::uint64_t check = CheckBytes(body.data(), body.size());
  return body + kCheckKey + Hex64(check) + "\r\n";
}

// A decimal number of at most 20 digits, no sign, no leading zero.
bool ParseNumber(const std::string& text, std::uint64_t* value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// The fields of one line, each to be taken once and in the order written.
class FieldReader {
 public:
  explicit FieldReader(const LogFields& fields) : fields_(fields) {}
  bool Take(const char* key, std::string* value) {
    if (next_ >= fields_.size() || fields_[next_].first != key) return false;
    *value = fields_[next_++].second;
    return true;
  }
  bool TakeNumber(const char* key, std::uint64_t* value) {
    std::string text;
    return Take(key, &text) && ParseNumber(text, value);
  }
  bool TakeHash(const char* key, ContentHash* hash) {
    std::string text;
    return Take(key, &text) && ParseHashText(text, hash);
  }
  bool TakeYesNo(const char* key, bool* value) {
    std::string text;
    if (!Take(key, &text) || (text != "yes" && text != "no")) return false;
    *value = text == "yes";
    return true;
  }
  bool AllTaken() const { return next_ == fields_.size(); }

 private:
  const LogFields& fields_;
  std::size_t next_ = 0;
};

bool ParseEntryFields(FieldReader* r, JournalEntry* entry) {
  std::string word;
  if (!r->TakeNumber("n", &entry->number) || !r->Take("action", &word) ||
      !ParseJournalAction(word, &entry->action) || !r->Take("path", &entry->path) || !r->Take("before", &word))
    return false;
  if (word == "present") {
    entry->before.present = true;
    if (!r->TakeNumber("size", &entry->before.size) || !r->TakeNumber("time", &entry->before.lastWriteTime) ||
        !r->TakeYesNo("readonly", &entry->before.readOnly) || !r->TakeHash("hash", &entry->before.hash))
      return false;
  } else if (word != "absent") {
    return false;
  }
  if (!r->Take("copy", &entry->copyName) || !r->Take("after", &word)) return false;
  if (word != "absent") {
    ContentHash after;
    if (!ParseHashText(word, &after)) return false;
    entry->after = after;
  }
  return r->AllTaken();
}

enum class LineKind { kEntry, kDone };

// Reads one line, without its LF. False when it has no CR, fails its check
// or does not read.
bool ParseLine(const std::string& line, LineKind* kind, JournalEntry* entry, std::uint64_t* doneNumber) {
  const std::size_t sealLength = sizeof kCheckKey - 1 + kCheckDigits + 1;  // with the CR
  if (line.size() < sealLength || line.back() != '\r') return false;
  const std::size_t bodyLength = line.size() - sealLength;
  if (line.compare(bodyLength, sizeof kCheckKey - 1, kCheckKey) != 0) return false;
  const std::string body = line.substr(0, bodyLength);
  if (line.compare(bodyLength + sizeof kCheckKey - 1, kCheckDigits, Hex64(CheckBytes(body.data(), body.size()))) != 0)
    return false;
  const std::size_t blank = body.find(' ');
  if (blank == std::string::npos) return false;
  const std::string type = body.substr(0, blank);
  LogFields fields;
  if (!ParseLogFields(body.substr(blank + 1), &fields)) return false;
  FieldReader reader(fields);
  if (type == "entry") {
    *kind = LineKind::kEntry;
    *entry = JournalEntry{};
    return ParseEntryFields(&reader, entry);
  }
  if (type == "done") {
    *kind = LineKind::kDone;
    return reader.TakeNumber("n", doneNumber) && reader.AllTaken();
  }
  return false;
}

}  // namespace

const char* JournalActionWord(JournalAction action) {
  for (const ActionName& a : kActions)
    if (a.action == action) return a.word;
  return "action";
}

bool ParseJournalAction(const std::string& word, JournalAction* action) {
  for (const ActionName& a : kActions) {
    if (word == a.word) {
      *action = a.action;
      return true;
    }
  }
  return false;
}

bool PreRunState::operator==(const PreRunState& other) const {
  if (present != other.present) return false;
  return !present || (size == other.size && lastWriteTime == other.lastWriteTime && readOnly == other.readOnly &&
                      hash == other.hash);
}

std::string JournalEntryLine(const JournalEntry& entry) {
  std::string line = "entry";
  Put(&line, "n", std::to_string(entry.number));
  Put(&line, "action", JournalActionWord(entry.action));
  Put(&line, "path", entry.path);
  if (entry.before.present) {
    Put(&line, "before", "present");
    Put(&line, "size", std::to_string(entry.before.size));
    Put(&line, "time", std::to_string(entry.before.lastWriteTime));
    Put(&line, "readonly", entry.before.readOnly ? "yes" : "no");
    Put(&line, "hash", HashText(entry.before.hash));
  } else {
    Put(&line, "before", "absent");
  }
  Put(&line, "copy", entry.copyName);
  Put(&line, "after", entry.after ? HashText(*entry.after) : "absent");
  return Sealed(line);
}

std::string JournalDoneLine(std::uint64_t number) {
  std::string line = "done";
  Put(&line, "n", std::to_string(number));
  return Sealed(line);
}

// ---- JournalWriter ----

bool JournalWriter::Open(const std::string& path) {
  error_ = FileError{};
  if (!file_.Open(path)) {
    error_ = file_.error();
    return false;
  }
  if (!file_.endsInLineFeed()) {
    file_.Close();
    error_ = FileError{ErrorKind::kOther, 0};
    return false;
  }
  return true;
}

bool JournalWriter::Append(const std::string& line, bool flush) {
  if (file_.Write(line) && (!flush || file_.Flush())) return true;
  error_ = file_.error();
  return false;
}

bool JournalWriter::Write(const JournalEntry& entry) { return Append(JournalEntryLine(entry), true); }

bool JournalWriter::MarkDone(std::uint64_t number) { return Append(JournalDoneLine(number), false); }

bool JournalWriter::Close() {
  if (file_.Close()) return true;
  error_ = file_.error();
  return false;
}

// ---- reading ----

bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries, std::string* problem) {
  entries->clear();
  problem->clear();
  std::map<std::uint64_t, std::size_t> byNumber;
  std::size_t start = 0;
  for (std::size_t lineNumber = 1; start < bytes.size(); ++lineNumber) {
    const std::size_t lf = bytes.find('\n', start);
    const bool last = lf == std::string::npos || lf + 1 == bytes.size();
    const std::string line = bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    start = lf == std::string::npos ? bytes.size() : lf + 1;
    LineKind kind = LineKind::kEntry;
    JournalEntry entry;
    std::uint64_t doneNumber = 0;
    // A last line without its line end is torn, whatever it holds.
    const bool read = lf != std::string::npos && ParseLine(line, &kind, &entry, &doneNumber);
    if (!read) {
      if (last) break;
      *problem = "line " + std::to_string(lineNumber) + " is damaged";
      return false;
    }
    if (kind == LineKind::kEntry) {
      if (!entries->empty() && entry.number <= entries->back().number) {
        *problem = "line " + std::to_string(lineNumber) + ": entry " + std::to_string(entry.number) +
                   " does not come after entry " + std::to_string(entries->back().number);
        return false;
      }
      byNumber[entry.number] = entries->size();
      entries->push_back(entry);
      continue;
    }
    const auto found = byNumber.find(doneNumber);
    if (found == byNumber.end()) {
      *problem = "line " + std::to_string(lineNumber) + ": done names no entry before it: " +
                 std::to_string(doneNumber);
      return false;
    }
    (*entries)[found->second].done = true;
  }
  return true;
}

JournalRead ReadJournal(const std::string& path, std::vector<JournalEntry>* entries, FileError* error,
                        std::string* problem) {
  entries->clear();
  problem->clear();
  std::string bytes;
  switch (ReadWholeFile(path, &bytes, error)) {
    case WholeFileRead::kRead: break;
    case WholeFileRead::kMissing: return JournalRead::kMissing;
    case WholeFileRead::kFailed: return JournalRead::kFailed;
  }
  return ParseJournal(bytes, entries, problem) ? JournalRead::kRead : JournalRead::kDamaged;
}
