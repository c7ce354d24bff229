// The last run's result, as `kelmdbrestore status` gives it, decided from
// the marker of a run at work, the newest run folder and the log's last
// block. Runs are ordered by their numbers, never by the clock: a log block
// numbered above the newest run folder is a run that changed nothing; one
// below it means the log missed that run (locked, read-only, the disk full),
// whose folder's own copy of its block then speaks for it.
#pragma once

#include <cstdint>
#include <string>

#include "record/block_lines.h"
#include "restoretool/run_history.h"
#include "restoretool/run_state.h"

// "none", "done", "incomplete", "interrupted", "running", "stopped",
// "restored", "partly_restored", "restore_stopped".
const char* RunStateWord(RunState state);
// The state's exit code, from the table (run_state.h).
int RunStateExitCode(RunState state);

// What was believed.
enum class StatusSource {
  kNothing,     // nothing is recorded
  kLog,         // the run's block in kelmdbconv.log
  kRunLogCopy,  // the run folder's own copy of its block
  kMarker,      // the marker of a run at work, left by a run that did not end
};
// "nothing", "log", "run_folder", "marker".
const char* StatusSourceWord(StatusSource source);

struct RunStatus {
  RunState state = RunState::kNone;
  StatusSource source = StatusSource::kNothing;
  std::uint32_t runNumber = 0;  // the run's number; 0 when not known
  std::string started;     // "YYYY-MM-DD hh:mm:ss", when known
  std::string args;        // the run's arguments, when known
  std::int64_t waiting = 0;  // kIncomplete: files that wait
  std::int64_t failed = 0;   // kIncomplete: operations that failed
  std::string stopReason;    // kStopped: "unreadable", "locked" or "out_of_memory"
  std::string folder;        // the run's folder (its path, with its separator), when it has one
  // Where the run's restore stands, when it has a folder: "not_restored",
  // "restored", "partly_restored", "restore_stopped", "restore_unknown".
  std::string restore;
  std::uint64_t left = 0;    // kPartlyRestored: files the restore left as they are
  std::string result;        // the run's own result ("done", "incomplete", "stopped") once it was put back
  // The run's folder was made in another program folder, this one (a
  // copied, moved or renamed installation): its history belongs there.
  bool moved = false;
  std::string madeIn;        // the program folder its journal records; "" when none
  std::uint32_t interruptedBefore = 0;  // the run says the run before it, this number, was stopped
  // Why the source was believed over another that disagrees; "" when
  // they agree.
  std::string why;
  // From the block believed, when there is one: its first line (the run's
  // version, region and reset as understood), its end time ("" when it did
  // not end) and its waits lines.
  StartLine start;
  std::string ended;
  std::vector<LogRecord> waits;
  // Settings of kelm2dw.ini that name folders under the program folder the
  // installation was moved from, as the run (made here) used them: each
  // `stale_setting setting=... path=... moved_from=...`.
  std::vector<LogRecord> staleSettings;
};

RunStatus DecideRunStatus(const RunHistory& history);
