/*
 * Ties run states to exit codes; RunStateExitCode takes the first row listing the state, or
 * kToolFailed when none does.
 */
#include "restoretool/run_state.h"

#include "restoretool/tool_arguments.h"

const std::vector<StatusExitCode>& StatusExitCodes() {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<StatusExitCode> codes = {
      {kToolDone, {RunState::kDone}},
      {kToolPartial, {RunState::kIncomplete}},
      {kToolNothing, {RunState::kNone}},
      {kToolFailed, {RunState::kInterrupted, RunState::kRunning, RunState::kStopped, RunState::kRestoreStopped}},
      {4, {RunState::kRestored}},
      {5, {RunState::kPartlyRestored}},
  };
  return codes;
}
