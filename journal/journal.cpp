/*
 * Turns a run's entries, folder lines and done marks into sealed text lines, and reads them back.
 * Writing goes through JournalWriter, which appends one line at a time and keeps the error of a
 * failed call. Reading goes through JournalContentsReader: Add unseals, parses and files each line
 * in turn, and Finish must follow the last Add, since it settles a trailing folder line and checks
 * the folders. A line that does not read is noted as damaged and reading goes on, so the caller
 * decides what damage means. The parser takes fields in the order the writer puts them, so the two
 * change together.
 */
#include "journal/journal.h"

#include <algorithm>
#include <cstdlib>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/own_file_writes.h"
#include "journal/journal_lines.h"
#include "journal/run_folders.h"
#include "journal/own_files.h"
#include "journal/run_place_line.h"
#include "journal/run_store.h"

namespace {

// The one table of the actions' words: the journal's, and the word the
// tools and the log give the change (the settings file "rewritten", a
// folder "created"), in the order the counts are given.
struct ActionName {
  JournalAction action;
  const char* word;
  const char* change;
};

// A new action needs a row here. Without one it would be written as "action", a word
// ParseJournalAction refuses, and AllChanges would leave it out.
const ActionName kActions[] = {
    {JournalAction::kReplaced, "replaced", "replaced"},
    {JournalAction::kMerged, "merged", "merged"},
    {JournalAction::kInstalled, "installed", "installed"},
    {JournalAction::kRemoved, "removed", "removed"},
    {JournalAction::kMadeNormal, "made_normal", "made_normal"},
    {JournalAction::kSettingsRewritten, "settings_rewritten", "rewritten"},
    {JournalAction::kBackupWritten, "backup_written", "backup_written"},
    {JournalAction::kFolderCreated, "folder_created", "created"},
    {JournalAction::kStagedKept, "staged_kept", "staged_kept"},
    {JournalAction::kStagedRebuilt, "staged_rebuilt", "staged_rebuilt"},
};

struct AttributeName {
  std::uint32_t bit;
  const char* word;
};

const AttributeName kAttributeNames[] = {
    {kAttributeReadOnly, "readonly"},
    {kAttributeHidden, "hidden"},
    {kAttributeSystem, "system"},
    {kAttributeArchive, "archive"},
};

// Permission bits in octal, four digits ("0640").
std::string ModeText(std::uint32_t mode) {
  std::string text(4, '0');
  // Fills from the last digit back, three bits a turn: 416 gives '0', '4', '6' and '0', so "0640".
  // Bits above the lowest twelve are not written.
  for (int i = 3; i >= 0; --i, mode >>= 3) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (mode & 7));
  return text;
}

// Takes exactly four octal digits, so "640" is refused. A bad digit leaves a part value in
// `*mode`, which counts only on true.
bool ParseModeText(const std::string& text, std::uint32_t* mode) {
  if (text.size() != 4) return false;
  *mode = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return false;
    *mode = *mode * 8 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

// On false the entry may be partly filled; Add then keeps none of it and notes the line as
// damaged.
bool ParseEntryFields(JournalFieldReader* r, JournalEntry* entry) {
  std::string word;
  if (!r->TakeNumber("n", &entry->number) || !r->Take("action", &word) ||
      !ParseJournalAction(word, &entry->action) || !r->Take("path", &entry->path) || !r->Take("before", &word))
    return false;
  if (word == "present") {
    entry->before.present = true;
    if (!r->TakeNumber("size", &entry->before.size) || !r->TakeNumber("time", &entry->before.lastWriteTime) ||
        !r->TakeYesNo("readonly", &entry->before.readOnly))
      return false;
    // Attributes and mode are optional: JournalEntryLine leaves out one the entry does not have,
    // and here it then stays unset rather than becoming 0.
    if (r->Next("attributes")) {
      std::uint32_t attributes = 0;
      // The read-only state is held twice and must agree: readonly=yes beside attributes=hidden is
      // refused.
      if (!r->Take("attributes", &word) || !ParseAttributesText(word, &attributes) ||
          ((attributes & kAttributeReadOnly) != 0) != entry->before.readOnly)
        return false;
      entry->before.attributes = attributes;
    }
    if (r->Next("mode")) {
      std::uint32_t mode = 0;
      if (!r->Take("mode", &word) || !ParseModeText(word, &mode)) return false;
      entry->before.mode = mode;
    }
    if (!r->TakeHash("hash", &entry->before.hash)) return false;
  } else if (word != "absent") {
    return false;
  }
  if (!r->Take("copy", &entry->copyName) || !r->Take("after", &word)) return false;
  // "absent" leaves `after` unset; any other word must read as a hash.
  if (word != "absent") {
    ContentHash after;
    if (!ParseHashText(word, &after)) return false;
    entry->after = after;
  }
  // The writer leaves this field out when there is nothing to name, so one that is present but
  // empty is refused.
  if (r->Next("backup_of") && (!r->Take("backup_of", &entry->backupOf) || entry->backupOf.empty())) return false;
  // A pre-run copy is named by its entry's number, in the run folder: any
  // other name is refused.
  if (!entry->copyName.empty() && entry->copyName != PreRunCopyName(entry->number)) return false;
  return r->AllTaken();
}

enum class LineKind { kPlace, kFolder, kEntry, kDone };

// Reads one sealed line's body. False when it does not read.
bool ParseLine(const std::string& body, LineKind* kind, JournalEntry* entry, std::uint64_t* doneNumber,
               RunFolderUse* folder) {
  std::string type;
  LogFields fields;
  if (!ParseJournalBody(body, &type, &fields)) return false;
  JournalFieldReader reader(fields);
  if (type == "folder") {
    *kind = LineKind::kFolder;
    return reader.Take("what", &folder->what) && reader.Take("path", &folder->path) && !folder->path.empty() &&
           TakeIdentityFields(&reader, &folder->identity) && reader.AllTaken();
  }
  if (type == "entry") {
    *kind = LineKind::kEntry;
    *entry = JournalEntry{};
    return ParseEntryFields(&reader, entry);
  }
  if (type == "done") {
    *kind = LineKind::kDone;
    return reader.TakeNumber("n", doneNumber) && reader.AllTaken();
  }
  if (type == kRunPlaceLineType) {
    *kind = LineKind::kPlace;
    // Parsed only to check the line. The values are dropped; Add keeps just the fact that a place
    // line was read.
    RunPlace place;
    return ParseRunPlaceFields(fields, &place);
  }
  // A line of an unknown type counts as damaged, even when it unseals well.
  return false;
}

}  // namespace

// Names come out in table order, as in "readonly,hidden". Bits outside the table are not written,
// so a value with only such bits gives "none", which reads back as 0.
std::string AttributesText(std::uint32_t attributes) {
  std::string text;
  for (const AttributeName& a : kAttributeNames) {
    if ((attributes & a.bit) == 0) continue;
    if (!text.empty()) text += ',';
    text += a.word;
  }
  return text.empty() ? "none" : text;
}

bool ParseAttributesText(const std::string& text, std::uint32_t* attributes) {
  *attributes = 0;
  if (text == "none") return true;
  std::size_t start = 0;
  std::size_t next = 0;  // the first name not yet possible: each once, in order
  for (;;) {
    // `next` only moves forward. For "hidden,readonly", hidden is found at 1 and leaves `next` at
    // 2, so readonly is looked for from there, runs off the table and is refused.
    const std::size_t comma = text.find(',', start);
    const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (next < sizeof kAttributeNames / sizeof kAttributeNames[0] && word != kAttributeNames[next].word) ++next;
    // An empty piece matches no name and ends here too, so "" and "readonly," are refused.
    // `*attributes` may already hold bits by then.
    if (next == sizeof kAttributeNames / sizeof kAttributeNames[0]) return false;
    *attributes |= kAttributeNames[next++].bit;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

const char* JournalActionWord(JournalAction action) {
  for (const ActionName& a : kActions)
    if (a.action == action) return a.word;
  return "action";
}

const char* ChangeWord(JournalAction action) {
  for (const ActionName& a : kActions)
    if (a.action == action) return a.change;
  return "changed";
}

const std::vector<JournalAction>& AllChanges() {
  // Built from the table on first use and kept for the life of the program, so the returned
  // reference stays valid.
  static const std::vector<JournalAction> all = [] {
    std::vector<JournalAction> actions;
    for (const ActionName& a : kActions) actions.push_back(a.action);
    return actions;
  }();
  return all;
}

// An unknown word leaves `*action` as it was.
bool ParseJournalAction(const std::string& word, JournalAction* action) {
  for (const ActionName& a : kActions) {
    if (word == a.word) {
      *action = a.action;
      return true;
    }
  }
  return false;
}

// Two absent files are equal whatever their other fields hold. For present ones, attributes or a
// mode that is unset differs from one that is set, even to 0.
bool PreRunState::operator==(const PreRunState& other) const {
  if (present != other.present) return false;
  return !present || (size == other.size && lastWriteTime == other.lastWriteTime && readOnly == other.readOnly &&
                      attributes == other.attributes && mode == other.mode && hash == other.hash);
}

// `copy` and `after` are written for every entry, `copy` even when empty, because the parser
// requires both; attributes, mode and backup_of are left out when there is nothing to say.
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
    if (entry.before.attributes) PutJournalField(&line, "attributes", AttributesText(*entry.before.attributes));
    if (entry.before.mode) PutJournalField(&line, "mode", ModeText(*entry.before.mode));
    PutJournalField(&line, "hash", HashText(entry.before.hash));
  } else {
    PutJournalField(&line, "before", "absent");
  }
  PutJournalField(&line, "copy", entry.copyName);
  PutJournalField(&line, "after", entry.after ? HashText(*entry.after) : "absent");
  if (!entry.backupOf.empty()) PutJournalField(&line, "backup_of", entry.backupOf);
  return SealJournalLine(line);
}

// Holds only the number. Add looks it up among the entries read so far, so this line must come
// after its entry's own.
std::string JournalDoneLine(std::uint64_t number) {
  std::string line = "done";
  PutJournalField(&line, "n", std::to_string(number));
  return SealJournalLine(line);
}

// ---- JournalWriter ----

JournalWriter::JournalWriter() : file_(new AppendFile) {}
JournalWriter::~JournalWriter() = default;

bool JournalWriter::Open(const std::string& path) {
  error_ = FileError{};
  if (!file_->Open(path)) {
    error_ = file_->error();
    return false;
  }
  // Appending after a last line with no line feed would join the two into one that does not read.
  // The file is closed again, and the error is set by hand because no file operation failed.
  if (!file_->endsInLineFeed()) {
    file_->Close();
    error_ = FileError{ErrorKind::kOther, 0};
    return false;
  }
  return true;
}

// With `flush`, true means that both the write and the flush worked. On false the line may still
// have reached the file.
bool JournalWriter::Append(const std::string& line, bool flush) {
  if (file_->Write(line) && (!flush || file_->Flush())) return true;
  error_ = file_->error();
  return false;
}

bool JournalWriter::Write(const JournalEntry& entry, bool flush) { return Append(JournalEntryLine(entry), flush); }

// Not flushed: a mark lost in a stop only leaves its entry not marked as done.
bool JournalWriter::MarkDone(std::uint64_t number) { return Append(JournalDoneLine(number), false); }

// Must be written once and before the first entry; Add notes any other place line as damaged.
bool JournalWriter::WritePlace(const RunPlace& place) { return Append(RunPlaceLine(place), false); }

bool JournalWriter::Close() {
  if (file_->Close(false)) return true;
  error_ = file_->error();
  return false;
}

// ---- reading ----

namespace {

// The path a damaged line (as read, without its line feed) seems to name,
// read past its check.
std::string PathOfDamaged(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Searched from the end, because the path itself may hold the same text ahead of the check.
  const std::size_t check = text.rfind(" crc=");
  if (check != std::string::npos) text.erase(check);
  // The path field alone: the damage may be anywhere else in the line.
  const std::size_t at = text.find(" path=");
  // A line with no path field, such as a done line, gives an empty path.
  if (at == std::string::npos) return std::string();
  // 6 is the length of " path=", so `stop` starts on the value's first character, which may be its
  // opening quote.
  std::size_t stop = at + 6;
  if (stop < text.size() && text[stop] == '"') {
    // A backslash hides the character after it, so an escaped quote does not end the value. If the
    // closing quote is lost, `stop` runs past the end and the substr below takes all that is left.
    for (++stop; stop < text.size() && text[stop] != '"'; ++stop)
      if (text[stop] == '\\') ++stop;
    ++stop;
  } else {
    stop = text.find(' ', stop);
  }
  LogFields fields;
  // The cut starts at `at + 1` to drop the leading space. Anything but exactly one readable field
  // gives no path rather than a doubtful one.
  if (!ParseLogFields(text.substr(at + 1, stop == std::string::npos ? std::string::npos : stop - at - 1), &fields) ||
      fields.size() != 1)
    return std::string();
  return fields[0].second;
}

}  // namespace

std::string JournalFolderLine(const RunFolderUse& folder) {
  std::string line = "folder";
  PutJournalField(&line, "what", folder.what);
  PutJournalField(&line, "path", folder.path);
  PutIdentityFields(&line, folder.identity);
  return SealJournalLine(line);
}

// Stops at the first failure, with the lines before it already appended. Two lines in a row that
// each wait for a change (see Add) are read back as out of place.
bool JournalWriter::WriteFolders(const std::vector<RunFolderUse>& folders) {
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (!Append(JournalFolderLine(folders[i]), false)) return false;
  return true;
}

// Clears `*contents`, which must outlive the reader because Add and Finish write through the
// pointer.
JournalContentsReader::JournalContentsReader(JournalContents* contents) : contents_(contents) {
  *contents_ = JournalContents{};
}

// Three flags carry over from line to line: awaitingChange_ says the last line was a folder line
// whose change must come next, outOfPlace_ that such a line was followed by something else, and
// placeRead_ that the place line was seen. Nothing here clears outOfPlace_, so one misplaced line
// marks the whole journal.
void JournalContentsReader::Add(const std::string& text, bool ended) {
  // Counted on each call, damaged lines included, so the number reported keeps step with the
  // file's lines.
  const std::size_t number = ++lines_;
  // A last line without its line end was torn by a stop: not written.
  if (!ended) return;
  LineKind kind = LineKind::kEntry;
  JournalEntry entry;
  std::uint64_t doneNumber = 0;
  RunFolderUse folder;
  JournalContents* const contents = contents_;
  const auto damaged = [&] { contents->damaged.push_back(DamagedLine{number, PathOfDamaged(text)}); };
  std::string body;
  if (!UnsealJournalLine(text, &body) || !ParseLine(body, &kind, &entry, &doneNumber, &folder)) {
    damaged();
    // The damaged line may be the very change that was awaited, so the folder line before it is
    // neither called out of place nor dropped by Finish.
    awaitingChange_ = false;
    return;
  }
  // A folder line with its identity comes right before the run's first
  // change in that folder (run_folders.h): one that does not is out of
  // place; the last line read may be one whose change was never entered.
  if (awaitingChange_ &&
      (kind != LineKind::kEntry || !FolderHolds(contents->folders.back().path, FolderOfChange(entry.path))))
    outOfPlace_ = true;
  // Set only after the test above, which needs the state the previous line left. While it is true,
  // folders.back() is the waiting folder, because the kFolder case pushes it in this same call.
  awaitingChange_ = kind == LineKind::kFolder && folder.identity && !IsProgramFolder(folder);
  switch (kind) {
    // Where the run was made (run_place.h): once, before the first entry.
    case LineKind::kPlace:
      if (placeRead_ || !contents->entries.empty()) {
        damaged();
        return;
      }
      placeRead_ = true;
      return;
    case LineKind::kFolder:
      contents->folders.push_back(folder);
      return;
    case LineKind::kEntry:
      // Numbers must rise strictly, though gaps are allowed: after 5, a 7 is kept and a second 5
      // or a 4 is damaged. The search in the kDone case depends on this order.
      if (!contents->entries.empty() && entry.number <= contents->entries.back().number) {
        damaged();
        return;
      }
      contents->entries.push_back(std::move(entry));
      return;
    case LineKind::kDone: {
      // The entries' numbers rise: the one named is found by halves.
      std::vector<JournalEntry>& entries = contents->entries;
      // lower_bound gives the first entry not below the number, which need not be the one named:
      // among 1, 3 and 4, a done line for 2 lands on 3, hence the second test.
      const auto found = std::lower_bound(entries.begin(), entries.end(), doneNumber,
                                          [](const JournalEntry& e, std::uint64_t n) { return e.number < n; });
      // The done line of an entry whose own line is damaged says nothing
      // more.
      if (found == entries.end() || found->number != doneNumber) {
        // With no damage so far, no lost entry can explain the unknown number, so the done line
        // itself is noted as damaged.
        if (contents->damaged.empty()) damaged();
        return;
      }
      found->done = true;
      return;
    }
  }
}

void JournalContentsReader::Finish() {
  // A run stopped between a folder line and its change: the line stands
  // for no change.
  if (awaitingChange_) contents_->folders.pop_back();
  awaitingChange_ = false;
  // Comes after the pop, so a folder line just dropped is not checked.
  contents_->foldersProblem = FolderLinesProblem(*contents_, outOfPlace_);
}

void ParseJournalContents(const std::string& bytes, JournalContents* contents) {
  JournalContentsReader reader(contents);
  ForEachLine(bytes, [&](const std::string& line, bool ended) { reader.Add(line, ended); });
  reader.Finish();
}

// `*entries` is filled even on false, with the entries that did read. `*problem` names the first
// damaged line, and a folder problem only when no line is damaged.
bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries, std::string* problem) {
  JournalContents contents;
  ParseJournalContents(bytes, &contents);
  *entries = contents.entries;
  problem->clear();
  if (contents.damaged.empty() && contents.foldersProblem.empty()) return true;
  *problem = contents.damaged.empty() ? contents.foldersProblem
                                      : "line " + std::to_string(contents.damaged.front().line) + " is damaged";
  return false;
}

// A file over the limit is reported as kDamaged. That is the one case that sets `*problem`, so
// callers pass it in empty.
JournalRead ReadJournalLines(const std::string& path, std::uint64_t limit, const LineVisitor& visit,
                             FileError* error, std::string* problem) {
  switch (ReadOwnFileLines(path, limit, visit, error)) {
    case LinesRead::kRead: return JournalRead::kRead;
    case LinesRead::kMissing: return JournalRead::kMissing;
    case LinesRead::kFailed: return JournalRead::kFailed;
    case LinesRead::kTooLarge: break;
  }
  *problem = TooLargeText(limit);
  return JournalRead::kDamaged;
}

// kRead means only that the file was read through: damaged lines and folder problems are left in
// `*contents` for the caller to look at, where ReadJournal turns them into kDamaged.
JournalRead ReadJournalContents(const std::string& path, JournalContents* contents, FileError* error) {
  JournalContentsReader reader(contents);
  std::string problem;
  const JournalRead read = ReadJournalLines(
      path, kJournalLimit, [&](const std::string& line, bool ended) { reader.Add(line, ended); }, error, &problem);
  reader.Finish();
  // Lines gathered before a read failed must not pass for a complete, shorter journal, so they are
  // all dropped.
  if (read != JournalRead::kRead) *contents = JournalContents{};
  // Set after the reset above, which would otherwise wipe it.
  contents->problem = problem;
  return read;
}

// kDamaged can come with entries or without: a file over the limit gives none, while a damaged
// line or a folder problem still gives the entries that read.
JournalRead ReadJournal(const std::string& path, std::vector<JournalEntry>* entries, FileError* error,
                        std::string* problem) {
  entries->clear();
  problem->clear();
  JournalContents contents;
  const JournalRead read = ReadJournalContents(path, &contents, error);
  if (read != JournalRead::kRead) {
    *problem = contents.problem;
    return read;
  }
  *entries = std::move(contents.entries);
  if (contents.damaged.empty() && contents.foldersProblem.empty()) return JournalRead::kRead;
  *problem = contents.damaged.empty() ? contents.foldersProblem
                                      : "line " + std::to_string(contents.damaged.front().line) + " is damaged";
  return JournalRead::kDamaged;
}
