/*
 * Reports the state of the recorded runs as one log-style line or as a JSON object. The status is
 * decided from the history, corrected if the run proves to be still at work, and only then
 * printed, so the text and the exit code agree.
 */
#include "app/history_commands.h"
#include "app/json_text.h"
#include "app/log_line.h"
#include "app/run_status.h"
#include "fileservices/run_store.h"

namespace {

// A line in the log's words, without a stamp.
RunLogLine Said(const char* event) { return RunLogLine(LocalTime{}, event); }

// Leaves out fields that do not apply to the state. With no run recorded, only the state and a
// note are given.
std::string StatusLine(const RunStatus& s, const std::string& programDir) {
  RunLogLine line = Said(RunStateWord(s.state));
  if (s.state == RunState::kNone) {
    line.Field("note", "no run of kelmdbconv is recorded in " + programDir);
    return line.body();
  }
  if (s.run != 0) line.Field("run", static_cast<std::int64_t>(s.run));
  if (!s.started.empty()) line.Field("started", s.started);
  // Empty arguments are still shown unless the status comes from a marker.
  if (!s.args.empty() || s.source != StatusSource::kMarker) line.Field("args", s.args);
  if (s.state == RunState::kIncomplete) line.Field("waiting", s.waiting).Field("failed", s.failed);
  if (s.state == RunState::kStopped) line.Field("reason", s.stopReason);
  if (s.restore == "restored" || s.restore == "partly_restored") line.Field("since", s.restore);
  if (s.interruptedBefore != 0)
    line.Field("interrupted_before", static_cast<std::int64_t>(s.interruptedBefore));
  if (s.moved) line.Field("moved", "yes").Field("made_in", s.madeIn);
  line.Field("from", StatusSourceWord(s.source));
  if (!s.why.empty()) line.Field("note", s.why);
  return line.body();
}

// Unlike the line, it names every field whatever the state; a run number of 0 becomes null.
std::string StatusJson(const RunStatus& s) {
  JsonObject o;
  o.Number("schema", kToolJsonSchema).Text("command", "status").Text("state", RunStateWord(s.state));
  o.Number("exit", RunStateExitCode(s.state));
  if (s.run != 0) o.Number("run", s.run);
  else o.Null("run");
  o.Text("started", s.started).Text("args", s.args);
  o.Number("waiting", s.waiting).Number("failed", s.failed);
  o.Text("stop_reason", s.stopReason).Text("folder", s.folder).Text("restore", s.restore);
  if (s.interruptedBefore != 0) o.Number("interrupted_before", s.interruptedBefore);
  else o.Null("interrupted_before");
  o.Flag("moved", s.moved).Text("made_in", s.madeIn);
  o.Text("source", StatusSourceWord(s.source)).Text("why", s.why);
  return o.text();
}

}  // namespace

int StatusCommand(const ToolArguments& a, const ToolOutput& out) {
  RunStatus s = DecideRunStatus(ReadRunHistory(a.programDir));
  // A marker whose run still holds the lock is a run at work, not one that
  // was stopped.
  if (s.state == RunState::kInterrupted && s.source == StatusSource::kMarker && RunLockHeld(RunsDir(a.programDir))) {
    // Changed before printing, because the state word, the JSON "exit" field and the returned code
    // all derive from it.
    s.state = RunState::kRunning;
    s.why = "the run holds the lock: it is at work now";
  }
  out(a.flags.count("--json") ? StatusJson(s) : StatusLine(s, a.programDir));
  return RunStateExitCode(s.state);
}
