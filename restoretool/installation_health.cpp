/*
 * Gathers how the installation stands now, and lowers a status of done when that is worse. One
 * list of run blocks, newest first, is built from the log and the kept run folders, and the
 * lookups of staged files, failed operations, unreadable settings and database folders go through
 * it. The blocks give only reasons and places: which files are staged and whether a database reads
 * is taken from the disk at the time of asking. TakeTheWorst works on the finished
 * InstallationHealth, so ReadInstallationHealth has to run first.
 */
#include "restoretool/installation_health.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fileio/folder_search.h"
#include "fileio/full_path.h"
#include "fileio/host_name.h"
#include "fileio/path_rules.h"
#include "fileio/staging.h"
#include "formats/library_records.h"
#include "formats/record_bytes.h"
#include "formats/shape_records.h"
#include "record/block_lines.h"
#include "record/outcome_words.h"
#include "record/run_folder_table.h"
#include "record/words.h"

namespace {

// The pointer goes into the RunHistory the list was built from, which must outlive the list
// unchanged. A runNumber of 0 matches no run.
struct NumberedBlock {
  std::uint32_t runNumber;
  const LogBlock* block;
};

// The runs' blocks, newest first: the log's, and the copy in a kept run's
// folder of a block the log missed, at its number's place.
std::vector<NumberedBlock> BlocksNewestFirst(const RunHistory& h) {
  std::vector<NumberedBlock> blocks;
  for (auto it = h.logged.rbegin(); it != h.logged.rend(); ++it) blocks.push_back({it->runNumber(), &*it});
  for (const KeptRun& run : h.kept) {
    // A kept folder's copy fills a gap only: it must have been read, hold lines, and be of a run
    // the log has no block for, so that no run is counted twice.
    if (!run.logRead || run.log.lines.empty() || FindLoggedRun(h, run.folder.runNumber)) continue;
    const std::uint32_t n = run.folder.runNumber;
    // The place is before the first lower number: with 9, 7, 4 in the list, run 8 goes in before
    // 7. Blocks numbered 0 are passed over, as 0 tells nothing of their age; with no lower number
    // the block goes to the end.
    auto at = std::find_if(blocks.begin(), blocks.end(),
                           [n](const NumberedBlock& b) { return b.runNumber != 0 && b.runNumber < n; });
    blocks.insert(at, {n, &run.log});
  }
  return blocks;
}

// 0 must not find a block that is itself numbered 0, so it gives null, as does a run without a
// block.
const LogBlock* BlockOfRun(const std::vector<NumberedBlock>& blocks, std::uint32_t runNumber) {
  if (runNumber == 0) return nullptr;
  for (const NumberedBlock& b : blocks)
    if (b.runNumber == runNumber) return b.block;
  return nullptr;
}

// The file a line names as the shipped one.
std::string ShippedOf(const LogRecord& line) {
  // A shipped field goes before the event's own rule. Lines of other events give "", which
  // StagedNow skips.
  if (line.Has(kKeyShipped)) return line.Field(kKeyShipped);
  if (line.event == kEventInstalled || line.event == kEventReplaced || line.event == kEventMerged)
    return line.Field(kKeyFrom);
  return "";
}

// The files each staging folder holds now, with the newest block's line
// about each.
std::vector<StagedFileNow> StagedNow(const RunHistory& h, const std::vector<NumberedBlock>& blocks) {
  std::vector<StagedFileNow> staged;
  for (const std::string& folder : StagingFoldersOf(h.programDir)) {
    FolderSearch search(folder + "\\*", "*");
    while (search.Next()) {
      if (search.isFolder()) continue;
      StagedFileNow file;
      // Only this side is made a full path; the line's path is compared as the log has it, through
      // PathKey.
      file.shipped = FullPath(folder + "\\" + search.name());
      const std::string key = PathKey(file.shipped);
      // The search ends at the newest block that names the file, so an older run never overrides a
      // newer one. Within a block the last line about the file wins, unless a waits line comes
      // first and ends the search: installed then skipped gives skipped, waits then skipped gives
      // waits.
      for (const NumberedBlock& b : blocks) {
        for (const LogRecord& line : b.block->lines) {
          const std::string shipped = ShippedOf(line);
          // A removal is the file's own end, not what the run did about it.
          if (shipped.empty() || line.event == kEventRemoved || PathKey(shipped) != key) continue;
          file.runNumber = b.runNumber;
          file.said = line;
          if (line.event == kEventWaits) break;
        }
        if (!file.said.event.empty()) break;
      }
      staged.push_back(std::move(file));
    }
  }
  return staged;
}

// Callers pass path and format already set; records and version keep their defaults. The error
// fields are filled only when LoggedErrorOf gives an error.
DatabaseNow Unread(DatabaseNow d, const Trouble& trouble) {
  d.readable = false;
  d.reason = ReasonWord(trouble.reason);
  d.check = trouble.detail;
  if (const std::optional<LoggedError> e = LoggedErrorOf(trouble.error)) {
    d.error = e->code;
    d.errorText = e->text;
  }
  return d;
}

// A shape database or library as it reads now; nothing when it is not there.
std::optional<DatabaseNow> ReadDatabase(const std::string& path, const RecordFileFormat& format) {
  DatabaseNow d;
  d.path = path;
  d.format = format.word();
  if (!format.library) {
    ShapeDatabaseInfo info;
    Trouble trouble;
    if (!ScanShapeDatabase(path, nullptr, &info, &trouble)) {
      // A file that is not there is left out of the list; returned as unreadable, it would turn a
      // done status into incomplete.
      if (trouble.missing()) return std::nullopt;
      return Unread(d, trouble);
    }
    d.readable = true;
    d.records = info.recordCount;
    d.version = info.version;
    return d;
  }
  LibraryReader reader(*format.library);
  if (!reader.Open(path)) {
    const Trouble trouble = reader.Why();
    if (trouble.missing()) return std::nullopt;
    return Unread(d, trouble);
  }
  // The walk passes through each record and its items, so damage far into the library is found
  // too. A failing Close also makes it unreadable.
  for (std::int32_t n = 0; n < reader.records(); ++n)
    if (!reader.NextRecord() || !reader.SkipItems()) return Unread(d, reader.Why());
  if (!reader.Close()) return Unread(d, reader.Why());
  d.readable = true;
  d.records = reader.records();
  return d;
}

bool IsShapeFolder(const std::string& what) {
  return what == RunFolderWordText(RunFolderWord::kShapeDatabases) ||
         what == RunFolderWordText(RunFolderWord::kShapeDatabasesWhole);
}
bool IsLibrary(const std::string& what) {
  return what == RunFolderWordText(RunFolderWord::kMovingLoadLibrary) ||
         what == RunFolderWordText(RunFolderWord::kSpectraLibrary);
}

// Each shape database in the shape folders and each library the newest run
// that says which folders it used named, as they read now.
std::vector<DatabaseNow> DatabasesNow(const std::vector<NumberedBlock>& blocks) {
  const LogBlock* used = nullptr;
  // The first block with a uses line is the newest such run, so a newer run that stopped before
  // writing one does not hide the folders.
  for (const NumberedBlock& b : blocks)
    if (!used && b.block->Find(kEventUses)) used = b.block;
  std::vector<DatabaseNow> databases;
  if (!used) return databases;
  std::vector<std::string> seen;
  // Passes over files of no known format and paths already taken, since two uses lines can lead to
  // the same file. The key is noted before the read, so a missing file is not tried twice.
  auto add = [&](const std::string& path) {
    RecordFileFormat format;
    const std::string key = PathKey(path);
    if (!RecordFileFormatOf(path, &format) || std::find(seen.begin(), seen.end(), key) != seen.end()) return;
    seen.push_back(key);
    if (std::optional<DatabaseNow> d = ReadDatabase(path, format)) databases.push_back(std::move(*d));
  };
  for (const LogRecord& line : used->lines) {
    UsesLine uses;
    if (line.event != kEventUses || !ParseLine(line, &uses) || uses.path.empty()) continue;
    if (IsLibrary(uses.what)) add(uses.path);
    if (!IsShapeFolder(uses.what)) continue;
    // The pattern is joined without a separator, so the folder's path has to end with one.
    FolderSearch search(uses.path + "*.fil", "*.fil");
    while (search.Next())
      if (!search.isFolder()) add(uses.path + search.name());
  }
  return databases;
}

}  // namespace

bool StagedFileNow::waits() const {
  return said.event == kEventWaits || (said.event == kEventSkipped && said.Has(kKeyError));
}

InstallationHealth ReadInstallationHealth(const RunHistory& h, const RunStatus& s) {
  InstallationHealth health;
  health.host = HostName();
  const std::vector<NumberedBlock> blocks = BlocksNewestFirst(h);
  health.staged = StagedNow(h, blocks);
  if (const LogBlock* block = BlockOfRun(blocks, s.runNumber))
    for (const LogRecord& line : block->lines)
      if (line.event == kEventSkipped && line.Has(kKeyError)) health.failed.push_back(line);
  if (!blocks.empty()) {
    const LogRecord* stopped = blocks.front().block->Find(kEventStopped);
    if (stopped && stopped->Field(kKeyReason) == kReasonUnreadable) health.settingsUnreadable = *stopped;
  }
  health.databases = DatabasesNow(blocks);
  return health;
}

// Only done is lowered; another state keeps its own reason. For run 12 with 2 waiting files and
// D:\s\a.fil unreadable, the note reads "run 12 ended done, but 2 shipped file(s) that a run made
// wait are still staged; a database does not read now (D:\s\a.fil)".
void TakeTheWorst(const InstallationHealth& health, RunStatus* s) {
  if (s->state != RunState::kDone) return;
  std::int64_t waiting = 0;
  for (const StagedFileNow& file : health.staged) waiting += file.waits() ? 1 : 0;
  std::vector<std::string> unreadable;
  for (const DatabaseNow& d : health.databases)
    if (!d.readable) unreadable.push_back(d.path);
  // Staged files that no run made wait, and failed operations alone, leave the state done.
  if (waiting == 0 && unreadable.empty()) return;
  std::string why;
  if (waiting != 0)
    why = std::to_string(waiting) + " shipped file(s) that a run made wait are still staged";
  if (!unreadable.empty()) {
    std::string names;
    for (const std::string& path : unreadable) names += (names.empty() ? "" : ", ") + path;
    why += std::string(why.empty() ? "" : "; ") + "a database does not read now (" + names + ")";
  }
  why = "run " + std::to_string(s->runNumber) + " ended done, but " + why;
  s->state = RunState::kIncomplete;
  s->waiting = waiting;
  s->failed = static_cast<std::int64_t>(health.failed.size());
  s->why = s->why.empty() ? why : why + "; " + s->why;
}
