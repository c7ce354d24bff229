#include "restoretool/file_history_command.h"

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"
#include "journal/backup_names.h"
#include "record/log_line.h"
#include "record/words.h"
#include "restore/get_place.h"
#include "restore/pre_run_copies.h"
#include "restore/restore_journal.h"
#include "restoretool/history_commands.h"
#include "restoretool/json_text.h"
#include "restoretool/restore_command.h"
#include "restoretool/run_history.h"
#include "restoretool/shell_quote.h"

namespace {

// One kept version of the file.
struct Version {
  const char* source = kVersionNow;
  std::uint32_t run = 0;    // a pre-run copy: its run
  std::string runStarted;   // a pre-run copy: when its run started
  std::string file;         // where its bytes are
  std::string state;        // a pre-run copy: kept, copy_missing or copy_changed
  std::uint64_t size = 0;
  std::string hash;         // its content hash, as the journal writes one
  std::string lastWrite;    // "" when it cannot be told
  std::uint32_t sameAsRun = 0;  // a backup: the newest run whose pre-run copy holds its bytes
  std::string get;          // the command that hands it back; "" for none
};

// The file at `path` as a version, when it is a file that reads.
bool ReadVersion(const std::string& path, Version* v) {
  const FileFacts facts = Inspect(path);
  ContentHash hash;
  if (facts.presence != Presence::kFile || facts.link || !HashFile(path, &hash, nullptr)) return false;
  v->file = path;
  v->size = facts.size;
  v->hash = HashText(hash);
  v->lastWrite = FileTimeText(facts.lastWrite);
  return true;
}

// The command that copies a backup to `to`, never over a file that is there.
std::string CopyCommandText(const std::string& from, const std::string& to) {
  std::string a, b;
  if (!QuoteForShell(from, &a) || !QuoteForShell(to, &b)) return "";
#ifdef _WIN32
  return "copy /-Y " + a + " " + b;
#else
  return "cp -n " + a + " " + b;
#endif
}

// "<name>.from-backup<ext>" beside `path` (with "-N" from the second on).
std::string FromBackupName(const std::string& path, std::size_t nth) {
  const std::string name = NamePart(path);
  const std::size_t dot = name.rfind('.');
  const std::string tag = ".from-backup" + (nth > 1 ? "-" + std::to_string(nth) : std::string());
  const std::string beside = dot == std::string::npos || dot == 0 ? name + tag : name.substr(0, dot) + tag + name.substr(dot);
  return path.substr(0, path.size() - name.size()) + beside;
}

// The pre-run copy of `path` each kept run of this installation holds,
// newest run first.
std::vector<Version> PreRunVersions(const RunHistory& history, const std::string& path,
                                    std::vector<std::string>* backups) {
  std::vector<Version> versions;
  for (const KeptRun& run : history.kept) {
    if (run.place.elsewhere()) continue;
    JournalContents contents;
    contents.entries = ReadKeptRunEntries(run);
    contents.folders = run.folders;
    contents.foldersProblem = run.foldersProblem;
    for (const JournalEntry& e : contents.entries)
      if (e.action == JournalAction::kBackupWritten && PathKey(e.backupOf) == PathKey(path)) backups->push_back(e.path);
    PreRunState before;
    std::string copyName;
    if (!FindPreRunCopy(contents.entries, path, &before, &copyName)) continue;
    Version v;
    v.source = kVersionPreRunCopy;
    v.run = run.folder.runNumber;
    v.runStarted = run.started;
    v.file = run.dir + copyName;
    v.size = before.size;
    v.hash = HashText(before.hash);
    v.lastWrite = FileTimeText(before.lastWriteTime);
    ContentHash held;
    if (Probe(v.file) != Presence::kFile) {
      v.state = LeftReasonWord(LeftReason::kCopyMissing);
    } else if (!HashFile(v.file, &held, nullptr) || held != before.hash) {
      v.state = LeftReasonWord(LeftReason::kCopyChanged);
    } else {
      v.state = kCopyKept;
      v.get = GetOfferText(run.folder.name, path, GetPlaceOf(run.dir, contents, path));
    }
    versions.push_back(v);
  }
  return versions;
}

// The backups beside `path`: those the kept runs wrote of it, and those of
// the names a run gives a backup of a file of its kind.
// The names of its kind come first, spelled as the user spelled the path.
std::vector<Version> BackupVersions(const std::string& path, const std::vector<std::string>& written,
                                    const std::vector<Version>& copies) {
  std::vector<std::string> names = {BakPath(path), ListBackupPath(path)};
  if (PathKey(path.substr(path.size() < 4 ? 0 : path.size() - 4)) == PathKey(".fil"))
    names.push_back(ReferenceBackupPath(path));
  names.insert(names.end(), written.begin(), written.end());
  std::vector<std::string> seen;
  std::vector<Version> versions;
  for (const std::string& name : names) {
    const std::string key = PathKey(name);
    bool again = key == PathKey(path);
    for (const std::string& s : seen) again = again || s == key;
    seen.push_back(key);
    Version v;
    if (again || !ReadVersion(name, &v)) continue;
    v.source = kVersionBackup;
    for (const Version& c : copies)
      if (v.sameAsRun == 0 && c.hash == v.hash) v.sameAsRun = c.run;
    v.get = CopyCommandText(name, FromBackupName(path, versions.size() + 1));
    versions.push_back(v);
  }
  return versions;
}

std::string VersionJson(const Version& v) {
  JsonObject o;
  o.Text(kKeySource, v.source);
  if (v.run) o.Number(kKeyRun, v.run);
  else o.Null(kKeyRun);
  o.Text(kKeyRunStarted, v.runStarted).Text(kKeyKeptIn, v.file).Text(kKeyState, v.state);
  o.Number(kKeySize, static_cast<std::int64_t>(v.size)).Text(kKeyHash, v.hash).Text(kKeyLastWrite, v.lastWrite);
  if (v.sameAsRun) o.Number(kKeySameAsRun, v.sameAsRun);
  else o.Null(kKeySameAsRun);
  if (v.get.empty()) o.Null(kKeyGet);
  else o.Text(kKeyGet, v.get);
  return o.text();
}

std::string VersionLine(const Version& v) {
  RunLogLine line(LocalTime{}, kEventVersion);
  line.Field(kKeySource, v.source);
  if (v.run) line.Field(kKeyRun, static_cast<std::int64_t>(v.run)).Field(kKeyRunStarted, v.runStarted);
  line.Field(kKeyKeptIn, v.file);
  if (!v.state.empty()) line.Field(kKeyState, v.state);
  line.Field(kKeySize, static_cast<std::int64_t>(v.size)).Field(kKeyHash, v.hash).Field(kKeyLastWrite, v.lastWrite);
  if (v.sameAsRun) line.Field(kKeySameAsRun, static_cast<std::int64_t>(v.sameAsRun));
  if (!v.get.empty()) line.Field(kKeyGet, v.get);
  return line.body();
}

}  // namespace

int HistoryCommand(const ToolArguments& a, const ToolOutput& out) {
  if (a.operands.size() != 1) {
    out("kelmdbrestore: history needs a path");
    return kToolBadUsage;
  }
  const std::string path = FullPath(a.operands[0]);
  RunLock lock;
  if (AnotherProgramAtWork(a, "history", &lock, out)) return kToolAtWork;
  const RunHistory history = ReadRunHistory(a.programDir);
  std::vector<Version> versions;
  Version now;
  std::string note;
  if (ReadVersion(path, &now)) versions.push_back(now);
  else note = path + " is not there now, or cannot be read";
  std::vector<std::string> backupNames;
  const std::vector<Version> copies = PreRunVersions(history, path, &backupNames);
  versions.insert(versions.end(), copies.begin(), copies.end());
  const std::vector<Version> backups = BackupVersions(path, backupNames, copies);
  versions.insert(versions.end(), backups.begin(), backups.end());
  if (copies.empty()) note += std::string(note.empty() ? "" : "; ") + "no kept run holds a copy of it from before the run";

  if (a.flags.count("--json")) {
    std::vector<std::string> items;
    for (const Version& v : versions) items.push_back(VersionJson(v));
    out(JsonObject()
            .Number("schema", kToolJsonSchema)
            .Text("command", "history")
            .Text(kKeyPath, path)
            .Text(kKeyNote, note)
            .Raw(kKeyVersions, JsonArray(items))
            .text());
  } else {
    RunLogLine head(LocalTime{}, kEventHistory);
    head.Field(kKeyPath, path).Field(kKeyVersions, static_cast<std::int64_t>(versions.size()));
    if (!note.empty()) head.Field(kKeyNote, note);
    out(head.body());
    for (const Version& v : versions) out(VersionLine(v));
  }
  return versions.empty() ? kToolNothing : kToolDone;
}
