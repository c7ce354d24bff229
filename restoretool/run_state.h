// The last run's result as `kelmdbrestore status` gives it, and the table
// of its exit codes, which both the usage and the command take.
#pragma once

#include <vector>

enum class RunState {
  kNone,         // no run is recorded
  kDone,         // every shipped file in place, no operation failed
  kIncomplete,   // files wait or an operation failed
  kInterrupted,  // the run was stopped before it ended
  kRunning,      // the run of the marker holds the lock: it is at work now
  kStopped,      // the run did nothing: its settings file could not be read,
                 // or another program held the lock
  kRestored,        // the run was put back since: its files are as before it
  kPartlyRestored,  // put back but for files the user changed since (or
                    // whose pre-run copy was missing or damaged)
  kRestoreStopped,  // a restore of the run began and did not end (or its
                    // restore journal does not read)
};

// An exit code of status and the states that give it.
struct StatusExitCode {
  int code;
  std::vector<RunState> states;
};

// Every state once, by code, in the order the usage lists them: 0 done,
// 1 incomplete, 2 none, 3 interrupted, running, stopped or restore_stopped,
// 4 restored, 5 partly_restored.
const std::vector<StatusExitCode>& StatusExitCodes();
