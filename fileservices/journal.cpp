/*
 * Turns journal entries into sealed text lines, appends them to a file and reads them back. An
 * entry line tells of a change and the state before it; a later done line carries only that
 * entry's number. JournalEntryLine and ParseEntryFields are two sides of one format and have to
 * change together. JournalWriter keeps the error of a failed call, and ParseJournal rebuilds the
 * entries in file order, setting `done` by number.
 */
#include "fileservices/journal.h"

#include <cstdlib>
#include <map>

#include "fileservices/file_stream.h"
#include "fileservices/journal_lines.h"

namespace {

struct ActionName {
  JournalAction action;
  const char* word;
};

// These words go into the journal and are looked up both ways, so renaming one makes lines already
// written with the old word unreadable. The first match wins, so each action and each word stands
// once.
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

bool ParseEntryFields(JournalFieldReader* r, JournalEntry* entry) {
  std::string word;
  if (!r->TakeNumber("n", &entry->number) || !r->Take("action", &word) ||
      !ParseJournalAction(word, &entry->action) || !r->Take("path", &entry->path) || !r->Take("before", &word))
    return false;
  // "present" must come with size, time, read-only flag and hash; "absent" brings none of them,
  // and any other word fails the line.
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
  // A field left over fails the line too, so a new field in the writer needs its reader here.
  return r->AllTaken();
}

enum class LineKind { kEntry, kDone };

// Reads one sealed line's body. False when it does not read.
bool ParseLine(const std::string& body, LineKind* kind, JournalEntry* entry, std::uint64_t* doneNumber) {
  std::string type;
  LogFields fields;
  if (!ParseJournalBody(body, &type, &fields)) return false;
  JournalFieldReader reader(fields);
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
  // Not a word of the table, so ParseJournalAction refuses a line written with it.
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
  // Two absent states are equal whatever their other fields hold.
  return !present || (size == other.size && lastWriteTime == other.lastWriteTime && readOnly == other.readOnly &&
                      hash == other.hash);
}

std::string JournalEntryLine(const JournalEntry& entry) {
  std::string line = "entry";
  PutJournalField(&line, "n", std::to_string(entry.number));
  PutJournalField(&line, "action", JournalActionWord(entry.action));
  PutJournalField(&line, "path", entry.path);
  if (entry.before.present) {
    PutJournalField(&line, "before", "present");
    PutJournalField(&line, "size", std::to_string(entry.before.size));
    PutJournalField(&line, "time", std::to_string(entry.before.lastWriteTime));
    PutJournalField(&line, "readonly", entry.before.readOnly ? "yes" : "no");
    PutJournalField(&line, "hash", HashText(entry.before.hash));
  } else {
    PutJournalField(&line, "before", "absent");
  }
  PutJournalField(&line, "copy", entry.copyName);
  PutJournalField(&line, "after", entry.after ? HashText(*entry.after) : "absent");
  return SealJournalLine(line);
}

std::string JournalDoneLine(std::uint64_t number) {
  std::string line = "done";
  PutJournalField(&line, "n", std::to_string(number));
  return SealJournalLine(line);
}

// ---- JournalWriter ----

bool JournalWriter::Open(const std::string& path) {
  error_ = FileError{};
  if (!file_.Open(path)) {
    error_ = file_.error();
    return false;
  }
  // A file that stops in the middle of a line is refused: the next line would be joined to that
  // remnant and neither would read.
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

bool JournalWriter::Write(const JournalEntry& entry, bool flush) { return Append(JournalEntryLine(entry), flush); }

// Not flushed: a mark lost in a crash leaves its entry with `done` unset though the change was
// made.
bool JournalWriter::MarkDone(std::uint64_t number) { return Append(JournalDoneLine(number), false); }

bool JournalWriter::Close() {
  if (file_.Close(false)) return true;
  error_ = file_.error();
  return false;
}

// ---- reading ----

bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries, std::string* problem) {
  entries->clear();
  problem->clear();
  std::map<std::uint64_t, std::size_t> byNumber;
  for (const JournalLine& l : SplitJournalLines(bytes)) {
    const std::size_t lineNumber = l.number;
    LineKind kind = LineKind::kEntry;
    JournalEntry entry;
    std::uint64_t doneNumber = 0;
    if (!l.sealed || !ParseLine(l.body, &kind, &entry, &doneNumber)) {
      // A last line that does not read is taken as an append cut short and dropped; the same
      // damage further up fails the whole journal.
      if (l.last) break;
      *problem = "line " + std::to_string(lineNumber) + " is damaged";
      return false;
    }
    if (kind == LineKind::kEntry) {
      // Numbers must rise but may skip: 1, 2, 5 reads, while 2 after 2 fails. Entries read before
      // the problem stay in `entries`.
      if (!entries->empty() && entry.number <= entries->back().number) {
        *problem = "line " + std::to_string(lineNumber) + ": entry " + std::to_string(entry.number) +
                   " does not come after entry " + std::to_string(entries->back().number);
        return false;
      }
      byNumber[entry.number] = entries->size();
      entries->push_back(entry);
      continue;
    }
    // byNumber gives an entry's index, which its number does not: with entries 1, 2, 5, a done
    // line for 5 finds index 2. A second done line for the same entry changes nothing.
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

// `error` is left to ReadWholeFile and `problem` is filled only for kDamaged, so the result tells
// the caller which of the two to look at.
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
