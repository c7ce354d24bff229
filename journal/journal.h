// The journal of a run: one line for each change to a file, written and
// flushed to the disk before the change, and a short line that marks it done
// after (not flushed: a change that is on disk without its mark is found by
// its post-run hash).
//
// Lines are logfmt fields (see log_value.h), each line ending in CR LF:
//   entry n=3 action=replaced path="C:\\KELM 2D\\a.fil" before=present
//     size=120 time=132... readonly=no attributes=hidden,archive mode=0640
//     hash=<32 hex> copy=000003
//     after=<32 hex> crc=<16 hex>
//   entry n=4 action=installed path=... before=absent copy="" after=<32 hex> crc=...
//   entry n=5 action=backup_written path=...\\a.BAK before=absent copy="" after=<32 hex>
//     backup_of=...\\a.fil crc=...
//   done n=3 crc=...
// (one line each). `attributes` lists the file's kept attributes
// (readonly, hidden, system, archive; "none"), `mode` its permission bits in
// octal where the system keeps them; an entry without `attributes` (written
// before they were kept) says read-only alone. Before the first entry, a line that says where the run
// was made (run_place.h), and the folders the run uses: the program folder
// and, right before the run's first change in each folder its settings
// name, that folder, a line each, with its identity (run_place.h):
//   folder what=program path="C:\\KELM 2D\\" volume=2914302042 index=281474976710725 crc=...
//   folder what=shape_databases path=D:\\Data\\ volume=2914302042 index=562949953421412 crc=...
// A restore acts only on entries whose paths lie in one of them, and only
// while each is still the folder it was (run_folders.h). A journal written
// before runs recorded identities has none, and a line for every folder
// the settings named, all before the first entry.
//
// `crc` is the XXH3-64 of the line's bytes before " crc=": it tells a line
// torn or damaged by a stop, the disk or a careless edit; it says nothing
// of who wrote the line. A run stopped while writing a line leaves its last
// line torn: a last line that has no line end reads as not written. Any
// other line that fails its check or does not read is a damaged line: it is
// reported, and the lines around it still read. A journal larger than its
// limit (journal/own_files.h) is damaged as a whole: none of it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/file_error.h"
#include "fileio/file_time.h"
#include "fileio/folder_walk.h"
#include "fileio/line_reader.h"

enum class JournalAction {
  kReplaced,
  kMerged,
  kInstalled,
  kRemoved,
  kMadeNormal,
  kSettingsRewritten,
  kBackupWritten,
  kFolderCreated,
  // A staged file the run dealt with, taken out of its staging folder into
  // the run folder (its pre-run copy), for a restore to put back.
  kStagedKept,
  // A staged file the run rebuilt in place (its pre-run copy the shipped
  // bytes), for a restore to put the shipped file back.
  kStagedRebuilt,
};

// The kept attributes as a journal writes them ("hidden,archive", "none"),
// and back. False when the text does not read.
std::string AttributesText(std::uint32_t attributes);
bool ParseAttributesText(const std::string& text, std::uint32_t* attributes);

// The action's word in the journal ("made_normal"), and its reading.
const char* JournalActionWord(JournalAction action);
bool ParseJournalAction(const std::string& word, JournalAction* action);
// The action's word in the log and the tools' lines, from the same table:
// "replaced", "merged", "installed", "removed", "made_normal", "rewritten"
// (the settings file), "backup_written" (the path is the backup's),
// "created" (a folder), "staged_kept" (a staged file kept in the run
// folder), "staged_rebuilt" (a staged file rebuilt in place).
const char* ChangeWord(JournalAction action);
// Every action, in the order the counts are given.
const std::vector<JournalAction>& AllChanges();

// A file as it was before the run changed it.
struct PreRunState {
  bool present = false;  // false: there was no file; the rest is unused
  std::uint64_t size = 0;
  FileTimeStamp lastWriteTime = 0;
  bool readOnly = false;
  // Its kept attributes (file_ops.h, kKeptAttributes), exactly; none in a
  // journal written before they were kept, which kept read-only alone.
  std::optional<std::uint32_t> attributes;
  // Its permission bits (mode & 07777), where the system keeps them.
  std::optional<std::uint32_t> mode;
  ContentHash hash;

  bool operator==(const PreRunState& other) const;
};

struct JournalEntry {
  std::uint64_t number = 0;  // from 1, rising through the journal
  JournalAction action = JournalAction::kReplaced;
  std::string path;
  PreRunState before;
  std::string copyName;              // the pre-run copy in the run folder; "" when none
  std::optional<ContentHash> after;  // the file's hash after the change; none when it is gone
  std::string backupOf;              // backup_written: the file it is a backup of; "" otherwise
  bool done = false;                 // a done line follows (read only, never written here)
};

// One of the folders a run uses, as its journal records it.
struct RunFolderUse {
  RunFolderUse() = default;
  RunFolderUse(std::string w, std::string p, std::optional<FolderIdentity> id = std::nullopt)
      : what(std::move(w)), path(std::move(p)), identity(id) {}

  std::string what;  // "program", or the settings' word ("shape_databases", ...)
  std::string path;  // the folder, with its separator
  // Its identity when the run recorded it: none in a journal written before
  // runs recorded them, or where the system gives folders none.
  std::optional<FolderIdentity> identity;
};

// The lines as the writer puts them, with their CR LF.
std::string JournalEntryLine(const JournalEntry& entry);
std::string JournalDoneLine(std::uint64_t number);

struct RunPlace;

// Held through a pointer: its header (fileio/own_file_writes.h) is hidden
// from the layers above.
class AppendFile;

// Appends to a run's journal.
class JournalWriter {
 public:
  JournalWriter();
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Opens the journal, creating it when missing. False when it cannot be
  // opened, or when it ends in a torn line (nothing may follow one).
  bool Open(const std::string& path);
  // Writes the folder lines, before the first entry. Not flushed on their
  // own: the first entry's flush takes them to the disk, and until then no
  // change counts on them.
  bool WriteFolders(const std::vector<RunFolderUse>& folders);
  // Writes the entry's line and flushes the file to the disk; the change may
  // start only when this returns true. Without `flush`, the line waits for
  // the flush of a later entry's (see RunJournal::Enter).
  bool Write(const JournalEntry& entry, bool flush = true);
  // Writes the done line of entry `number`, without a flush.
  bool MarkDone(std::uint64_t number);
  // Writes where the run was made (run_place.h), before the first entry;
  // flushed with it, as the folder lines are.
  bool WritePlace(const RunPlace& place);
  // Closes, without a flush: what the file has not flushed by then is done
  // marks, which a change on the disk does without (its hash tells it).
  bool Close();
  // Why the last call failed.
  const FileError& error() const { return error_; }

 private:
  bool Append(const std::string& line, bool flush);

  std::unique_ptr<AppendFile> file_;
  FileError error_;
};

// A line of the journal that is not torn but fails its check, does not
// read, or does not fit where it is (an entry whose number does not rise, a
// done line that names no entry before it, a place line after an entry, a
// second place line).
struct DamagedLine {
  std::size_t line = 0;  // from 1
  std::string path;      // the path the line seems to name; "" when none reads
};

// What a run's journal says.
struct JournalContents {
  std::vector<RunFolderUse> folders;
  std::vector<JournalEntry> entries;  // each with its done flag
  std::vector<DamagedLine> damaged;
  // Not empty: the folder lines break the bounds a run keeps to
  // (run_folders.h), and say why. The journal is then damaged as a whole:
  // nothing in it is acted on.
  std::string foldersProblem;
  // Why the journal is damaged as a whole, none of it read (it is larger
  // than its limit); "" when it is not.
  std::string problem;
};

// A folder line, with its CR LF.
std::string JournalFolderLine(const RunFolderUse& folder);

// Reads a journal's bytes. A torn last line is left out.
void ParseJournalContents(const std::string& bytes, JournalContents* contents);

// Reads a journal a line at a time (each without its line feed, and
// whether it had one), as ParseJournalContents reads its bytes: each line
// is taken apart as it comes, and only what it says is kept.
class JournalContentsReader {
 public:
  // Starts `contents` afresh.
  explicit JournalContentsReader(JournalContents* contents);
  void Add(const std::string& line, bool ended);
  // After the last line: a folder line whose change was never entered
  // stands for none, and the folder lines' bounds are judged.
  void Finish();

 private:
  JournalContents* contents_;
  bool placeRead_ = false;
  std::size_t lines_ = 0;  // the lines read so far
  bool awaitingChange_ = false;  // the last line was a folder line awaiting its first change
  bool outOfPlace_ = false;      // a folder line came before no change of its own
};

// Reads a journal's bytes into its entries, each with its done flag. A torn
// last line is left out. False, with `problem` saying which line and why,
// when any other line is damaged, or what is wrong with its folder lines
// when they are damaged as a whole.
bool ParseJournal(const std::string& bytes, std::vector<JournalEntry>* entries, std::string* problem);

enum class JournalRead {
  kRead,     // `entries` holds what the journal says
  kMissing,  // there is no journal
  kFailed,   // it could not be read (`error` says why)
  kDamaged,  // a line before the last is damaged, or the journal is larger
             // than its limit (`problem` says which)
};

// Reads a journal (the run's or a restore's) a line at a time, as the
// program's own file (ReadOwnFileLines: no link is followed), handing each
// line to `visit`: kRead, kMissing, kFailed with `error`, or kDamaged with
// `problem` when it holds more than `limit` bytes (journal/own_files.h)
// and is not read. On anything but kRead the lines handed over are to be
// dropped.
JournalRead ReadJournalLines(const std::string& path, std::uint64_t limit, const LineVisitor& visit,
                             FileError* error, std::string* problem);

JournalRead ReadJournal(const std::string& path, std::vector<JournalEntry>* entries, FileError* error,
                        std::string* problem);

// The whole of a run's journal: kRead (damaged lines and all), kMissing,
// kFailed, or kDamaged when it is larger than its limit (`problem` of the
// contents says so) and nothing of it is read.
JournalRead ReadJournalContents(const std::string& path, JournalContents* contents, FileError* error);
