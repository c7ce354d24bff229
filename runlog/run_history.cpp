/*
 * Gathers what is recorded of past runs into one RunHistory: the running marker, each kept run
 * folder with its log copy, journal and result record, and the blocks of the two run logs. A part
 * that does not read is marked in its KeptRun and the rest is still read. The Find functions
 * return pointers into the history, so it must outlive them.
 */
#include "runlog/run_history.h"

#include <cstdio>

#include "runlog/log_words.h"
#include "journal/restore_journal.h"
#include "runlog/log_file.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "journal/run_folder.h"

namespace {

// A folder name that does not parse gives "", not an error.
std::string StartedText(const std::string& folderName) {
  RunFolderId id;
  if (!ParseRunFolderName(folderName, &id)) return "";
  return LocalTimeText(id.started);
}

KeptRun ReadKeptRun(const std::string& runsDir, const RunFolderState& state) {
  KeptRun run;
  run.folder = state;
  run.dir = runsDir + state.name + "\\";
  run.started = StartedText(state.name);
  std::string bytes;
  if (ReadOwnFile(run.dir + kRunLogCopyName, &bytes) == WholeFileRead::kRead) {
    const std::vector<LogBlock> blocks = ReadLogBlocks(bytes);
    run.logRead = !blocks.empty();
    // With several blocks in the copy, the last one stands for the run.
    if (run.logRead) run.log = blocks.back();
  }
  FileError error;
  JournalContents contents;
  run.journalRead = ReadRunFolderJournal(run.dir, &contents, &run.place, &error);
  run.entries = contents.entries;
  run.folders = contents.folders;
  if (run.journalRead == JournalRead::kFailed) run.journalProblem = "its journal cannot be read";
  // Damage overrides what the read returned, but the entries that were read stay in the run. The
  // first damaged line is the one named.
  if (!contents.damaged.empty()) {
    run.journalRead = JournalRead::kDamaged;
    run.journalProblem = "line " + std::to_string(contents.damaged.front().line) + " is damaged";
  }
  run.foldersProblem = contents.foldersProblem;
  // Told only when no problem was noted above, so a damaged line's number is not overwritten.
  if (!run.foldersProblem.empty() && run.journalProblem.empty()) {
    run.journalRead = JournalRead::kDamaged;
    run.journalProblem = "it is damaged as a whole: " + run.foldersProblem;
  }
  run.recordRead = ReadResultRecord(run.dir, state.sequence, &run.record, &run.recordProblem);
  return run;
}

void AddLoggedRuns(const std::string& path, std::vector<LogBlock>* blocks) {
  std::string bytes;
  if (ReadOwnFile(path, &bytes) != WholeFileRead::kRead) return;
  for (LogBlock& block : ReadLogBlocks(bytes))
    if (!block.fromRestoreTool()) blocks->push_back(std::move(block));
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
  // The old log goes in first, so that FindLoggedRun, searching from the back, meets the current
  // log's blocks before it.
  AddLoggedRuns(programDir + kOldRunLogName, &h.logged);
  AddLoggedRuns(programDir + kRunLogName, &h.logged);
  return h;
}

const KeptRun* FindKeptRun(const RunHistory& history, const std::string& asked) {
  for (const KeptRun& run : history.kept)
    if (NamesRun(asked, run.folder)) return &run;
  return nullptr;
}

// The newest block wins when a number occurs twice; 0 finds nothing.
const LogBlock* FindLoggedRun(const RunHistory& history, std::uint32_t sequence) {
  for (auto block = history.logged.rbegin(); block != history.logged.rend(); ++block)
    if (sequence != 0 && block->run() == sequence) return &*block;
  return nullptr;
}

// The order decides: a restore once begun hides whether the run itself finished. A log copy that
// was not read counts as interrupted.
std::string KeptRunState(const KeptRun& run) {
  if (!run.folder.known) return "restore_unknown";
  if (run.folder.restore != RestoreState::kNotBegun) return RestoreStateWord(run.folder.restore);
  return run.logRead && run.log.ended() ? "finished" : "interrupted";
}

