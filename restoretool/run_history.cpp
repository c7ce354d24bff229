#include "restoretool/run_history.h"

#include <cstdio>

#include "record/block_lines.h"
#include "record/words.h"
#include "restore/restore_journal.h"
#include "record/log_file.h"
#include "fileio/file_ops.h"
#include "fileio/line_reader.h"
#include "journal/own_files.h"
#include "journal/run_folder.h"

namespace {

std::string StartedText(const std::string& folderName) {
  RunFolderId id;
  if (!ParseRunFolderName(folderName, &id)) return "";
  return LocalTimeText(id.started);
}

// Reads the blocks of the log at `path`, a line at a time, within `limit`:
// none unless kRead.
LinesRead ReadLogLines(const std::string& path, std::uint64_t limit, std::vector<LogBlock>* blocks) {
  LogBlockReader reader(blocks);
  const LinesRead read =
      ReadOwnFileLines(path, limit, [&](const std::string& line, bool ended) { reader.TakeLine(line, ended); });
  if (read != LinesRead::kRead) blocks->clear();
  return read;
}

KeptRun ReadKeptRun(const std::string& runsDir, const RunFolderState& state) {
  KeptRun run;
  run.folder = state;
  run.dir = runsDir + state.name + "\\";
  run.started = StartedText(state.name);
  std::vector<LogBlock> blocks;
  const LinesRead logRead = ReadLogLines(run.dir + kRunLogCopyName, kRunLogCopyLimit, &blocks);
  if (logRead == LinesRead::kRead && !blocks.empty()) {
    run.logRead = true;
    run.log = std::move(blocks.back());
  }
  if (logRead == LinesRead::kTooLarge) run.logProblem = "its copy of its log block is damaged: " + TooLargeText(kRunLogCopyLimit);
  FileError error;
  JournalContents contents;
  run.journalRead = ReadRunFolderJournal(run.dir, &contents, &run.place, &error);
  // A folder the run entered but failed to make is no change: a folder is
  // counted as made by its done mark, or, for a run stopped before the
  // mark, by the folder there now.
  for (const JournalEntry& e : contents.entries) {
    if (e.action == JournalAction::kFolderCreated && !e.done && Probe(e.path) != Presence::kFolder) continue;
    ++run.changes[e.action];
    ++run.changeCount;
  }
  run.folders = std::move(contents.folders);
  if (run.journalRead == JournalRead::kFailed) run.journalProblem = "its journal cannot be read";
  if (run.journalRead == JournalRead::kDamaged) run.journalProblem = "its journal is damaged: " + contents.problem;
  if (!contents.damaged.empty()) {
    run.journalRead = JournalRead::kDamaged;
    run.journalProblem = "line " + std::to_string(contents.damaged.front().line) + " is damaged";
  }
  run.foldersProblem = contents.foldersProblem;
  if (!run.foldersProblem.empty() && run.journalProblem.empty()) {
    run.journalRead = JournalRead::kDamaged;
    run.journalProblem = "it is damaged as a whole: " + run.foldersProblem;
  }
  run.recordRead = ReadResultRecord(run.dir, state.runNumber, &run.record, &run.recordProblem);
  return run;
}

// Adds the runs' blocks of the log at `path` (its name `name`): kelmdbconv's
// and the takes' (kelmdbrestore's with take_of=, each a run with a folder
// of its own), not the restores'. A log larger than its limit is not read,
// and says so in `problems`.
void AddLoggedRuns(const std::string& path, const char* name, std::vector<LogBlock>* blocks,
                   std::vector<std::string>* problems) {
  std::vector<LogBlock> read;
  const LinesRead result = ReadLogLines(path, kProgramLogLimit, &read);
  if (result == LinesRead::kTooLarge)
    problems->push_back(std::string(name) + " is damaged: " + TooLargeText(kProgramLogLimit) + "; it is not read");
  if (result != LinesRead::kRead) return;
  for (LogBlock& block : read)
    if (!block.fromRestoreTool() || StartOf(block).takeOf != 0) blocks->push_back(std::move(block));
}

}  // namespace

RunHistory ReadRunHistory(const std::string& programDir) {
  RunHistory h;
  h.programDir = programDir;
  h.runsDir = RunsDir(programDir);
  h.markerThere = Probe(h.runsDir + kRunningName) == Presence::kFile;
  h.markerReads = h.markerThere && ReadRunningMarker(h.runsDir, &h.marker);
  for (const RunFolderState& state : ReadRunStates(h.runsDir, &h.runFolders))
    h.kept.push_back(ReadKeptRun(h.runsDir, state));
  AddLoggedRuns(programDir + kOldRunLogName, kOldRunLogName, &h.logged, &h.logProblems);
  AddLoggedRuns(programDir + kRunLogName, kRunLogName, &h.logged, &h.logProblems);
  return h;
}

std::vector<JournalEntry> ReadKeptRunEntries(const KeptRun& run) {
  JournalContents contents;
  RunPlaceCheck place;
  FileError error;
  ReadRunFolderJournal(run.dir, &contents, &place, &error);
  return std::move(contents.entries);
}

const KeptRun* FindKeptRun(const RunHistory& history, const std::string& asked) {
  for (const KeptRun& run : history.kept)
    if (NamesRun(asked, run.folder)) return &run;
  return nullptr;
}

const LogBlock* FindLoggedRun(const RunHistory& history, std::uint32_t runNumber) {
  for (auto block = history.logged.rbegin(); block != history.logged.rend(); ++block)
    if (runNumber != 0 && block->runNumber() == runNumber) return &*block;
  return nullptr;
}

std::string KeptRunState(const KeptRun& run) {
  if (!run.folder.known) return "restore_unknown";
  if (run.folder.restore != RestoreState::kNotBegun) return RestoreStateWord(run.folder.restore);
  return run.logRead && run.log.ended() ? kRunFinished : kRunInterrupted;
}

