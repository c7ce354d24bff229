/*
 * Answers the status command, as one log-style line or as one JSON object. StatusCommand probes
 * the runs folder's lock, reads the run history, decides the state from it, corrects that state
 * when a program is at work, then adds the installation's health and the staged-again update. The
 * finished RunStatus feeds both the printed text and the exit code, so each step that changes it
 * has to come before the output. AnotherProgramAtWork and LogFieldsJson are shared with other
 * commands.
 */
#include "restoretool/history_commands.h"
#include "restoretool/json_text.h"
#include "record/log_line.h"
#include "record/words.h"
#include "restoretool/run_status.h"
#include "restoretool/staged_again.h"
#include "record/log_file.h"
#include "journal/run_store.h"
#include "formats/float_text.h"
#include "restoretool/installation_health.h"
#include "fileio/host_name.h"

#include <cmath>

namespace {

// A line in the log's words, without a stamp.
RunLogLine Said(const char* event) { return RunLogLine(LocalTime{}, event); }

// The line leaves out most fields that do not apply, where StatusJson gives null or an empty
// value. With state kNone it ends after the note, so nothing of health or source is said.
std::string StatusLine(const RunStatus& s, const InstallationHealth& health, const std::string& programDir,
                       const StagedAgain& again) {
  RunLogLine line = Said(RunStateWord(s.state));
  if (s.state == RunState::kNone) {
    line.Field(kKeyNote, "no run of kelmdbconv is recorded in " + programDir);
    return line.body();
  }
  // A run number of 0 stands for no known number, here and in the JSON.
  if (s.runNumber != 0) line.Field(kKeyRun, static_cast<std::int64_t>(s.runNumber));
  if (!s.started.empty()) line.Field(kKeyStarted, s.started);
  // Empty arguments are still printed when the source is neither the marker nor nothing: there
  // they say that the run was given none. From those two sources an empty value is left out.
  if (!s.args.empty() || (s.source != StatusSource::kMarker && s.source != StatusSource::kNothing))
    line.Field(kKeyArgs, s.args);
  if (s.state == RunState::kIncomplete) line.Field(kKeyWaiting, s.waiting).Field(kKeyFailed, s.failed);
  if (s.state == RunState::kStopped) line.Field(kKeyReason, s.stopReason);
  // The settings file that could not be read, and why.
  if (s.state == RunState::kStopped && s.stopReason == kReasonUnreadable && health.settingsUnreadable) {
    const LogRecord& stopped = *health.settingsUnreadable;
    line.Field(kKeyPath, stopped.Field(kKeyPath));
    // Has is asked first, so that a missing error number is not printed as the fallback 0.
    if (stopped.Has(kKeyError)) line.Field(kKeyError, stopped.Number(kKeyError, 0));
    if (stopped.Has(kKeyErrorText)) line.Field(kKeyErrorText, stopped.Field(kKeyErrorText));
  }
  if (s.state == RunState::kPartlyRestored) line.Field(kKeyLeft, static_cast<std::int64_t>(s.left));
  if (!s.result.empty()) line.Field(kKeyResult, s.result);
  if (s.interruptedBefore != 0)
    line.Field(kKeyInterruptedBefore, static_cast<std::int64_t>(s.interruptedBefore));
  if (s.moved) line.Field(kKeyMoved, kYes).Field(kKeyMadeIn, s.madeIn);
  AddStagedAgain(line, again);
  if (!health.host.empty()) line.Field(kKeyHost, health.host);
  line.Field(kKeySource, StatusSourceWord(s.source));
  if (!s.why.empty()) line.Field(kKeyNote, s.why);
  return line.body();
}

// A line's fields into `o`, "error" (the system's number) as a number, all
// but `skip` (a field `o` holds already).
void FieldsInto(const LogRecord& line, JsonObject* o, const char* skip = "") {
  for (const auto& [key, value] : line.fields) {
    // The key is a std::string, so this compares text and not pointers. The default skip, "",
    // leaves out no named field.
    if (key == skip) continue;
    if (key == kKeyError) o->Number(key.c_str(), line.Number(key, 0));
    else o->Text(key.c_str(), value);
  }
}

// The shipped name is written from the file itself, then skipped among the fields of its log line;
// otherwise the object would hold that key twice.
std::string StagedFileJson(const StagedFileNow& file) {
  JsonObject o;
  o.Text(kKeyShipped, file.shipped);
  if (file.runNumber != 0) o.Number(kKeyRun, file.runNumber);
  else o.Null(kKeyRun);
  o.Text(kKeyEvent, file.said.event);
  FieldsInto(file.said, &o, kKeyShipped);
  return o.text();
}

// An unreadable database gives null for its records, so that it differs from a readable one with
// 0. The version is null when there is none and also when it is NaN or infinite, which JSON has no
// number for.
std::string DatabaseJson(const DatabaseNow& d) {
  JsonObject o;
  o.Text(kKeyPath, d.path).Text(kKeyFormat, d.format).Flag(kKeyReadable, d.readable);
  if (d.readable) o.Number(kKeyRecords, d.records);
  else o.Null(kKeyRecords);
  // The version rule's value, a float64 in its shortest exact form.
  if (d.version && std::isfinite(*d.version)) o.Raw(kKeyVersion, ShortestDoubleText(*d.version));
  else o.Null(kKeyVersion);
  o.Text(kKeyReason, d.reason).Text(kKeyCheck, d.check);
  if (d.error) o.Number(kKeyError, *d.error);
  else o.Null(kKeyError);
  o.Text(kKeyErrorText, d.errorText);
  return o.text();
}

// Adds its keys to the caller's object. Nested objects and arrays are finished as text first, then
// put in with Raw, which must therefore be given valid JSON.
void HealthJson(const InstallationHealth& health, JsonObject* o) {
  o->Text(kKeyHost, health.host);
  // Both programs are built from one version (record/version.h).
  o->Raw(kKeyPrograms,
         JsonObject().Text(kConvertToolName, kProgramVersion).Text(kRestoreToolName, kProgramVersion).text());
  std::vector<std::string> staged, failed, databases;
  for (const StagedFileNow& file : health.staged) staged.push_back(StagedFileJson(file));
  for (const LogRecord& line : health.failed) failed.push_back(LogFieldsJson(line));
  for (const DatabaseNow& d : health.databases) databases.push_back(DatabaseJson(d));
  o->Raw(kKeyStagedFiles, JsonArray(staged)).Raw(kKeyFailedOperations, JsonArray(failed));
  // The key is there either way: null says that no unreadable settings file was found, an object
  // names the file and the error.
  if (health.settingsUnreadable) {
    JsonObject settings;
    const LogRecord& stopped = *health.settingsUnreadable;
    settings.Text(kKeyPath, stopped.Field(kKeyPath));
    if (stopped.Has(kKeyError)) settings.Number(kKeyError, stopped.Number(kKeyError, 0));
    else settings.Null(kKeyError);
    settings.Text(kKeyErrorText, stopped.Field(kKeyErrorText));
    o->Raw(kKeySettingsUnreadable, settings.text());
  } else {
    o->Null(kKeySettingsUnreadable);
  }
  o->Raw(kKeyDatabases, JsonArray(databases));
}

// Each top-level key is written whatever the state, so a reader can tell "not known" (null) from a
// missing key. A new field needs its else branch to keep this.
std::string StatusJson(const RunStatus& s, const InstallationHealth& health, const std::string& programDir,
                       const StagedAgain& again) {
  JsonObject o;
  o.Number("schema", kStatusJsonSchema).Text("command", "status").Text(kKeyState, RunStateWord(s.state));
  // The same function of the same state gives the process's exit code, so the two agree.
  o.Number("exit", RunStateExitCode(s.state));
  o.Text(kKeyProgramDir, programDir).Text(kKeyVersion, kProgramVersion);
  if (s.runNumber != 0) o.Number(kKeyRun, s.runNumber);
  else o.Null(kKeyRun);
  o.Text("run_version", s.start.version);
  o.Text(kKeyStarted, s.started).Text("ended", s.ended).Text(kKeyArgs, s.args);
  if (s.start.region) o.Number(kKeyRegion, *s.start.region);
  else o.Null(kKeyRegion);
  o.Text(kKeyRegionName, s.start.regionName);
  // Null says that the start line did not tell whether a reset was asked for; false says that it
  // told, and there was none.
  if (s.start.hasReset) o.Flag(kKeyReset, s.start.reset);
  else o.Null(kKeyReset);
  o.Number(kKeyWaiting, s.waiting).Number(kKeyFailed, s.failed);
  o.Text("stop_reason", s.stopReason).Text(kKeyFolder, s.folder).Text("restore", s.restore);
  o.Number(kKeyLeft, static_cast<std::int64_t>(s.left)).Text(kKeyResult, s.result);
  if (s.interruptedBefore != 0) o.Number(kKeyInterruptedBefore, s.interruptedBefore);
  else o.Null(kKeyInterruptedBefore);
  o.Flag(kKeyMoved, s.moved).Text(kKeyMadeIn, s.madeIn);
  AddStagedAgain(o, again);
  o.Text(kKeySource, StatusSourceWord(s.source)).Text("why", s.why);
  std::vector<std::string> waiting;
  for (const LogRecord& w : s.waits) waiting.push_back(LogFieldsJson(w));
  o.Raw("waiting_files", JsonArray(waiting));
  std::vector<std::string> stale;
  for (const LogRecord& setting : s.staleSettings) stale.push_back(LogFieldsJson(setting));
  o.Raw("stale_settings", JsonArray(stale));
  HealthJson(health, &o);
  return o.text();
}

}  // namespace

// Unlike the use for staged files, no field is skipped here, as the object starts out empty.
std::string LogFieldsJson(const LogRecord& line) {
  JsonObject o;
  FieldsInto(line, &o);
  return o.text();
}

// Returns true after it has already said why, so the caller just returns its own exit code. On
// false the lock, if it was taken, stays in the caller's `lock`, which has to live as long as the
// reading. An error other than kLocked also gives false, and the caller then reads without the
// lock.
bool AnotherProgramAtWork(const ToolArguments& a, const char* command, RunLock* lock, const ToolOutput& out) {
  FileError error;
  if (lock->TryAcquire(RunsDir(a.programDir), &error) || !error.is(ErrorKind::kLocked)) return false;
  const char* why =
      "another program (kelmdbconv or kelmdbrestore) is at work: it holds the runs folder's lock, and nothing was"
      " read; ask again when it is done";
  if (a.flags.count("--json")) {
    out(JsonObject()
            .Number("schema", JsonSchemaOf(command))
            .Text("command", command)
            .Text(kKeyState, kEventRunning)
            .Text("why", why)
            .text());
  } else {
    out(Said(kEventRunning).Field(kKeyNote, why).body());
  }
  return true;
}

int StatusCommand(const ToolArguments& a, const ToolOutput& out) {
  const std::string runsDir = RunsDir(a.programDir);
  // The lock first: a run that ends between a look at its marker and a try
  // of the lock would be taken for one that was stopped.
  const bool atWorkBefore = RunLockHeld(runsDir);
  const RunHistory history = ReadRunHistory(a.programDir);
  RunStatus s = DecideRunStatus(history);
  // A marker whose run holds the lock (or took it while the records were
  // read) is a run at work, not one that was stopped; so is a lock held
  // with no marker yet, or by kelmdbrestore.
  const bool markerAtWork = s.state == RunState::kInterrupted && s.source == StatusSource::kMarker;
  // The second probe is made just for an interrupted run known by its marker. Example: the first
  // probe finds the lock free, a run then starts and writes its marker, the history shows it as
  // interrupted, and the second probe finds the lock held: the state becomes running.
  if (atWorkBefore || (markerAtWork && RunLockHeld(runsDir))) {
    if (!markerAtWork) {
      // Without a marker the decided status describes some earlier run, not the program at work,
      // so all of it is dropped. With one, the marker's run number, start and arguments are kept.
      s = RunStatus{};
      s.source = StatusSource::kNothing;
    }
    s.state = RunState::kRunning;
    s.result.clear();
    s.why = markerAtWork ? "the run holds the lock: it is at work now"
                         : "kelmdbconv or kelmdbrestore holds the runs folder's lock: it is at work now";
  }
  // What is true now, but while a program at work is changing it.
  InstallationHealth health;
  if (s.state == RunState::kRunning) {
    health.host = HostName();
  } else {
    // TakeTheWorst is handed the status to change, so it has to run before the staged-again
    // lookup, the output and the exit code, which read it.
    health = ReadInstallationHealth(history, s);
    TakeTheWorst(health, &s);
  }
  // A restored run whose update is staged again, and the command that does it.
  StagedAgain again;
  // `kept` points into `history`, which must outlive it. The number goes in as text because
  // FindKeptRun takes a run as the user names it.
  const KeptRun* kept = s.runNumber == 0 ? nullptr : FindKeptRun(history, std::to_string(s.runNumber));
  if (kept && s.state != RunState::kRunning) again = StagedAgainOf(history, *kept);
  out(a.flags.count("--json") ? StatusJson(s, health, a.programDir, again)
                              : StatusLine(s, health, a.programDir, again));
  return RunStateExitCode(s.state);
}
