#include "restoretool/run_status.h"
#include "record/words.h"
#include "restore/restore_journal.h"
#include "restoretool/tool_arguments.h"

#include <algorithm>

#include "fileio/path_rules.h"
#include "record/run_folder_table.h"

namespace {

std::string Num(std::uint32_t n) { return std::to_string(n); }

// The result a whole block gives.
void FromBlock(const LogBlock& block, StatusSource source, RunStatus* s) {
  s->source = source;
  s->start = StartOf(block);
  s->ended = block.ended() ? block.endLine().stamp : "";
  s->waits.clear();
  for (const LogRecord& line : block.lines)
    if (line.event == kEventWaits) s->waits.push_back(line);
  if (block.runNumber() != 0) s->runNumber = block.runNumber();
  s->started = block.startLine().stamp;
  s->args = s->start.args;
  InterruptedLine before;
  if (const LogRecord* line = block.Find(kEventInterrupted); line && ParseLine(*line, &before))
    s->interruptedBefore = before.runNumber;
  if (!block.ended()) {
    s->state = RunState::kInterrupted;
    return;
  }
  const EndLine end = EndOf(block);
  if (end.result == kResultDone) {
    s->state = RunState::kDone;
  } else if (end.result == kResultIncomplete) {
    s->state = RunState::kIncomplete;
    s->waiting = end.waiting;
    s->failed = end.failed;
  } else {
    s->state = RunState::kStopped;
    StoppedLine stopped;
    const LogRecord* line = block.Find(kEventStopped);
    s->stopReason = line && ParseLine(*line, &stopped) ? stopped.reason : kUnknown;
  }
}

// A run whose folder holds its record: its result is the record's, not
// the text of its block's end line (which is only read where there is no
// record: a run of an older version, or a record refused).
void FromRecord(const KeptRun& run, RunStatus* s) {
  if (run.recordRead != ResultRecordRead::kRead || s->runNumber != run.folder.runNumber) return;
  if (s->state != RunState::kDone && s->state != RunState::kIncomplete && s->state != RunState::kStopped) return;
  const RunResult& r = run.record.result;
  const RunState recorded = r.result == kResultDone         ? RunState::kDone
                            : r.result == kResultIncomplete ? RunState::kIncomplete
                                                            : RunState::kStopped;
  if (recorded != s->state || (recorded == RunState::kIncomplete && (r.waiting != s->waiting || r.failed != s->failed))) {
    const std::string why = "the run folder's record says " + r.result + " where its block says " +
                            RunStateWord(s->state) + "; the record is believed";
    s->why = s->why.empty() ? why : s->why + "; " + why;
  }
  s->state = recorded;
  s->waiting = recorded == RunState::kIncomplete ? r.waiting : 0;
  s->failed = recorded == RunState::kIncomplete ? r.failed : 0;
  if (recorded != RunState::kStopped) s->stopReason.clear();
  else if (s->stopReason.empty()) s->stopReason = kUnknown;
}

// Where a kept run's restore stands, in the restore's words.
std::string RestoreWord(const KeptRun& run) {
  return run.folder.known ? RestoreStateWord(run.folder.restore) : "restore_unknown";
}

void FromFolder(const KeptRun& run, RunStatus* s) {
  FromRecord(run, s);
  s->folder = run.dir;
  s->restore = RestoreWord(run);
  s->moved = run.place.elsewhere();
  s->madeIn = run.place.madeIn;
  if (s->runNumber == 0) s->runNumber = run.folder.runNumber;
  if (s->started.empty()) s->started = run.started;
  if (s->args.empty() && run.logRead) s->args = StartOf(run.log).args;
}

// A run put back since (or being put back) is no longer what its result
// says: it gets its own word, and its result is kept beside it.
void PutBackSince(const KeptRun* run, RunStatus* s) {
  if (!run || s->runNumber != run->folder.runNumber || s->restore.empty()) return;
  if (run->folder.known && run->folder.restore == RestoreState::kNotBegun) return;
  s->result = RunStateWord(s->state);
  s->waiting = 0;
  s->failed = 0;
  s->stopReason.clear();
  s->left = run->folder.left;
  if (!run->folder.known) {
    s->state = RunState::kRestoreStopped;
    const std::string why = "its restore journal does not read (" + run->folder.problem + ")";
    s->why = s->why.empty() ? why : s->why + "; " + why;
  } else if (run->folder.restore == RestoreState::kRestored) {
    s->state = RunState::kRestored;
  } else if (run->folder.restore == RestoreState::kPartlyRestored) {
    s->state = RunState::kPartlyRestored;
  } else {
    s->state = RunState::kRestoreStopped;
  }
}

// The marker names run `m` (0 when it does not read), with no later record:
// the run was stopped before its block was written.
RunStatus Interrupted(const RunHistory& h, std::uint32_t m, const std::string& why) {
  RunStatus s;
  s.state = RunState::kInterrupted;
  s.source = StatusSource::kMarker;
  s.runNumber = m;
  if (h.markerReads) s.started = LocalTimeText(h.marker.started);
  s.why = why;
  if (!h.kept.empty() && h.kept[0].folder.runNumber == m) {
    FromFolder(h.kept[0], &s);
    PutBackSince(&h.kept[0], &s);
  }
  return s;
}

// A runs folder holding more run folders than are read: the status is
// decided from the newest, and says so.
void AddNotRead(const RunHistory& h, RunStatus* s) {
  const std::string notRead = RunFoldersNotRead(h.runFolders);
  if (!notRead.empty()) s->why = s->why.empty() ? notRead : s->why + "; " + notRead;
}

}  // namespace

const char* RunStateWord(RunState state) {
  switch (state) {
    case RunState::kNone: return "none";
    case RunState::kDone: return kResultDone;
    case RunState::kIncomplete: return kResultIncomplete;
    case RunState::kInterrupted: return kEventInterrupted;
    case RunState::kRunning: return kEventRunning;
    case RunState::kStopped: return kResultStopped;
    // A run put back since stands as its restore does.
    case RunState::kRestored: return RestoreStateWord(RestoreState::kRestored);
    case RunState::kPartlyRestored: return RestoreStateWord(RestoreState::kPartlyRestored);
    case RunState::kRestoreStopped: return RestoreStateWord(RestoreState::kBegun);
  }
  return kUnknown;
}

int RunStateExitCode(RunState state) {
  for (const StatusExitCode& row : StatusExitCodes())
    for (RunState s : row.states)
      if (s == state) return row.code;
  return kToolFailed;
}

const char* StatusSourceWord(StatusSource source) {
  switch (source) {
    case StatusSource::kNothing: return kSourceNothing;
    case StatusSource::kLog: return kSourceLog;
    case StatusSource::kRunLogCopy: return kSourceRunFolder;
    case StatusSource::kMarker: return kSourceMarker;
  }
  return kUnknown;
}

namespace {

RunStatus DecideFromRecords(const RunHistory& h);

// A run stopped before it did anything (another program held the lock, or
// the settings file could not be read) leaves the installation as the last
// run that did work, run `f`, left it: when that run is incomplete (its
// files still wait), so is the installation, and the note says why.
void OverAnIncompleteRun(const RunHistory& h, std::uint32_t f, RunStatus* s) {
  if (s->state != RunState::kStopped || f == 0 ||
      (s->stopReason != kReasonLocked && s->stopReason != kReasonUnreadable))
    return;
  RunHistory before = h;
  while (!before.logged.empty() && before.logged.back().runNumber() != f &&
         (before.logged.back().runNumber() > f || before.logged.back().runNumber() == 0))
    before.logged.pop_back();
  const RunStatus worked = DecideFromRecords(before);
  if (worked.state != RunState::kIncomplete) return;
  const std::string why = "the last run was stopped (" + s->stopReason + ") and did nothing; run " +
                          Num(worked.runNumber) + ", the last run that did work, is incomplete: its files still wait";
  *s = worked;
  s->why = worked.why.empty() ? why : why + "; " + worked.why;
}

// A take (kelmdbrestore take, a run of its own) puts records back into one
// file; it is not an update. When the status's run is a take that ended
// done (or was put back), the installation is as the last update left it:
// when that update did not end done, its state stands, and the note says
// why.
void OverATake(const RunHistory& h, RunStatus* s) {
  if (s->runNumber == 0 || (s->state != RunState::kDone && s->state != RunState::kRestored)) return;
  const LogBlock* block = FindLoggedRun(h, s->runNumber);
  if (!block && !h.kept.empty() && h.kept[0].folder.runNumber == s->runNumber && h.kept[0].logRead)
    block = &h.kept[0].log;
  if (!block || StartOf(*block).takeOf == 0) return;
  const std::uint32_t take = s->runNumber;
  RunHistory before = h;
  before.markerThere = false;
  while (!before.logged.empty() && before.logged.back().runNumber() != take) before.logged.pop_back();
  if (!before.logged.empty()) before.logged.pop_back();
  while (!before.kept.empty() && before.kept.front().folder.runNumber >= take) before.kept.erase(before.kept.begin());
  const RunStatus update = DecideFromRecords(before);
  if (update.state == RunState::kDone || update.state == RunState::kNone) return;
  const std::string why = "run " + Num(take) + " was a take of run " + Num(StartOf(*block).takeOf) +
                          " (records put back), not an update; run " + Num(update.runNumber) +
                          ", the last update, is not done";
  *s = update;
  s->why = update.why.empty() ? why : why + "; " + update.why;
}

RunStatus DecideFromRecords(const RunHistory& h) {
  const KeptRun* newest = h.kept.empty() ? nullptr : &h.kept[0];
  const std::uint32_t f = newest ? newest->folder.runNumber : 0;
  const LogBlock* last = h.logged.empty() ? nullptr : &h.logged.back();
  // The highest number in the log. A block without one (a run locked out by
  // another program, or an older version's) comes after the blocks before it.
  std::uint32_t logged = 0;
  for (const LogBlock& block : h.logged) logged = std::max(logged, block.runNumber());
  const bool copyWhole = newest && newest->logRead && newest->log.ended();

  std::string note;
  if (h.markerThere) {
    const std::uint32_t m = h.markerReads ? h.marker.runNumber : 0;
    const LogBlock* block = FindLoggedRun(h, m);
    if (m != 0 && m < std::max(f, logged)) {
      note = "the marker of run " + Num(m) + " was left behind; runs after it are recorded";
    } else if (block && block->ended()) {
      note = "the marker of run " + Num(m) + " was left after its block was written";
    } else if (m != 0 && m == f && copyWhole) {
      note = "the marker of run " + Num(m) +
             " was left after its folder's copy of its block was written, before the log was";
    } else {
      return Interrupted(h, m,
                         m == 0 ? "the marker of a run at work is there and does not read; no later run is recorded"
                                : "the marker of run " + Num(m) + " is there and no record says it ended");
    }
  }

  RunStatus s;
  if (!newest && !last) {
    s.why = note;
    return s;  // none
  }
  const bool logNewer = last && (last->runNumber() > f || (last->runNumber() == 0 && logged >= f));
  if (logNewer) {
    // The log's last block is the newest run: it changed nothing.
    FromBlock(*last, StatusSource::kLog, &s);
    OverAnIncompleteRun(h, f, &s);
  } else if (last && last->runNumber() == f) {
    // The same run in both.
    if (last->ended() || !copyWhole) {
      FromBlock(*last, StatusSource::kLog, &s);
    } else {
      FromBlock(newest->log, StatusSource::kRunLogCopy, &s);
      s.why = "the log's block of run " + Num(f) + " is cut short; its folder's copy is whole";
    }
    FromFolder(*newest, &s);
  } else {
    // The log missed run f.
    const std::string missed = "the log has no block of run " + Num(f) + " (it could not be written: locked, "
                               "read-only or the disk full)";
    if (copyWhole) {
      FromBlock(newest->log, StatusSource::kRunLogCopy, &s);
      s.why = missed + "; its folder's own copy of its block is believed";
    } else {
      s.state = RunState::kInterrupted;
      s.source = StatusSource::kRunLogCopy;
      s.runNumber = f;
      s.why = missed + (newest->logRead ? "; its folder's copy has only its first lines: it was stopped before it ended"
                                        : "; its folder's copy of its block does not read");
      if (newest->logRead) s.args = StartOf(newest->log).args;
    }
    FromFolder(*newest, &s);
  }
  if (!note.empty()) s.why = s.why.empty() ? note : note + "; " + s.why;
  PutBackSince(newest, &s);
  OverATake(h, &s);
  return s;
}

}  // namespace

// After a move, the folder settings the run before it wrote still name
// folders under the old program folder: every run made here uses them and
// waits with its folder missing. Found from the block of the status's run,
// made here (its program folder is this one), whose `uses` lines lie under
// the folder a kept run was made in, another one. The note says what to do.
void StaleSettings(const RunHistory& h, RunStatus* s) {
  const LogBlock* block = FindLoggedRun(h, s->runNumber);
  if (!block && !h.kept.empty() && h.kept[0].folder.runNumber == s->runNumber && h.kept[0].logRead)
    block = &h.kept[0].log;
  if (!block || s->runNumber == 0 || PathKey(StartOf(*block).programDir) != PathKey(h.programDir)) return;
  std::vector<std::string> olds;
  for (const KeptRun& run : h.kept)
    if (run.place.elsewhere() && !run.place.madeIn.empty() && PathKey(run.place.madeIn) != PathKey(h.programDir))
      olds.push_back(run.place.madeIn);
  std::string said, movedFrom;
  for (const LogRecord& record : block->lines) {
    UsesLine uses;
    if (record.event != kEventUses || !ParseLine(record, &uses)) continue;
    const RunFolderRow* row = nullptr;
    for (const RunFolderRow& r : RunFolderTable())
      if (uses.what == r.what() && *r.setting != '\0') row = &r;
    const std::string key = PathKey(uses.path) + "/";
    for (const std::string& old : olds) {
      const std::string oldKey = PathKey(old) + "/";
      if (!row || key.compare(0, oldKey.size(), oldKey) != 0) continue;
      LogRecord stale;
      stale.event = kEventStaleSetting;
      stale.fields = {{kKeySetting, row->setting}, {kKeyPath, uses.path}, {kKeyMovedFrom, old}};
      s->staleSettings.push_back(stale);
      if (movedFrom.empty()) movedFrom = old;
      if (said.find(std::string(row->setting) + " ") == std::string::npos) said += std::string(row->setting) + " ";
      break;
    }
  }
  if (said.empty()) return;
  said.pop_back();
  const std::string note = "kelm2dw.ini names folders under " + movedFrom +
                           ", where this installation was before it was moved (" + said +
                           "): set each to the same folder under " + h.programDir + ", then run kelmdbconv again";
  s->why = s->why.empty() ? note : s->why + "; " + note;
}

RunStatus DecideRunStatus(const RunHistory& h) {
  RunStatus s = DecideFromRecords(h);
  StaleSettings(h, &s);
  AddNotRead(h, &s);
  // A log too large to be read is said, whatever the state.
  std::vector<std::string> problems = h.logProblems;
  if (!h.kept.empty() && !h.kept[0].logProblem.empty())
    problems.push_back("run " + Num(h.kept[0].folder.runNumber) + ": " + h.kept[0].logProblem);
  for (const std::string& problem : problems) s.why = s.why.empty() ? problem : s.why + "; " + problem;
  return s;
}
