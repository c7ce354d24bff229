/*
 * Lists the kept runs from a history read once, as one text line for each run or as a single JSON
 * object. The runs' lock is tried before the history is read and is held until the command
 * returns, so no run is listed half written. RunLine and RunJson draw on the same values of a run,
 * but the line leaves out a result, count or journal problem that is not there, where the JSON
 * writes empty text or 0.
 */
#include <map>

#include "restoretool/history_commands.h"
#include "restoretool/json_text.h"
#include "record/block_lines.h"
#include "record/log_line.h"
#include "record/words.h"
#include "restoretool/run_history.h"
#include "restoretool/staged_again.h"

namespace {

// The result its record gives, else its block's end line (a run of an older
// version, or a record refused): "done", "incomplete", "stopped"; "" when
// neither gives one.
std::string ResultOf(const KeptRun& run) {
  // A record that was read decides alone, even when its result is empty; the log's block is asked
  // only without one.
  if (run.recordRead == ResultRecordRead::kRead) return run.record.result.result;
  return run.logRead ? EndOf(run.log).result : "";
}

std::string RunLine(const RunHistory& history, const KeptRun& run) {
  RunLogLine line(LocalTime{}, kEventRun);
  line.Field(kKeyRun, static_cast<std::int64_t>(run.folder.runNumber)).Field(kKeyStarted, run.started);
  line.Field(kKeyArgs, run.logRead ? StartOf(run.log).args : "");
  line.Field(kKeyState, KeptRunState(run));
  if (!ResultOf(run).empty()) line.Field(kKeyResult, ResultOf(run));
  const auto& counts = run.changes;
  line.Field(kKeyChanges, run.changeCount);
  // The counts come in the order of AllChanges, not the map's, and an action the run has no entry
  // for is left out.
  for (JournalAction action : AllChanges()) {
    const auto found = counts.find(action);
    if (found != counts.end()) line.Field(ChangeWord(action), found->second);
  }
  // Only a journal that failed to read or is damaged has a problem to tell; with the other
  // outcomes the field stays out.
  if (run.journalRead == JournalRead::kFailed || run.journalRead == JournalRead::kDamaged)
    line.Field(kKeyJournal, run.journalProblem);
  if (run.place.elsewhere()) line.Field(kKeyMoved, kYes).Field(kKeyMadeIn, run.place.madeIn);
  AddStagedAgain(line, StagedAgainOf(history, run));
  line.Field(kKeyFolder, run.dir);
  return line.body();
}

std::string RunJson(const RunHistory& history, const KeptRun& run) {
  JsonObject counts;
  const auto& counted = run.changes;
  for (JournalAction action : AllChanges()) {
    const auto found = counted.find(action);
    // An action without an entry is written as 0, so the counts object has the same keys for each
    // run.
    counts.Number(ChangeWord(action), found == counted.end() ? 0 : found->second);
  }
  JsonObject o;
  o.Number(kKeyRun, run.folder.runNumber).Text(kKeyFolder, run.dir).Text(kKeyStarted, run.started);
  o.Text(kKeyArgs, run.logRead ? StartOf(run.log).args : "");
  o.Text(kKeyState, KeptRunState(run)).Text(kKeyResult, ResultOf(run));
  o.Number(kKeyChanges, run.changeCount).Raw("counts", counts.text());
  const bool journalBad = run.journalRead == JournalRead::kFailed || run.journalRead == JournalRead::kDamaged;
  o.Text("journal_problem", journalBad ? run.journalProblem : "");
  o.Flag(kKeyMoved, run.place.elsewhere()).Text(kKeyMadeIn, run.place.madeIn);
  AddStagedAgain(o, StagedAgainOf(history, run));
  return o.text();
}

}  // namespace

// The lock is declared here because it has to last as long as the reading and printing; the
// history must not be read before the check.
int ListCommand(const ToolArguments& a, const ToolOutput& out) {
  RunLock lock;
  if (AnotherProgramAtWork(a, "list", &lock, out)) return kToolAtWork;
  const RunHistory history = ReadRunHistory(a.programDir);
  if (a.flags.count("--json")) {
    std::vector<std::string> runs;
    for (const KeptRun& run : history.kept) runs.push_back(RunJson(history, run));
    out(JsonObject()
            .Number("schema", kToolJsonSchema)
            .Text("command", "list")
            .Text("runs_folder", history.runsDir)
            .Raw("runs", JsonArray(runs))
            .Number(kKeyRunFolders, static_cast<std::int64_t>(history.runFolders))
            .Text("why", RunFoldersNotRead(history.runFolders))
            .text());
  } else if (history.kept.empty()) {
    out("no runs: there is no run folder in " + history.runsDir);
  } else {
    for (const KeptRun& run : history.kept) out(RunLine(history, run));
    const std::string notRead = RunFoldersNotRead(history.runFolders);
    if (!notRead.empty())
      out(RunLogLine(LocalTime{}, kEventNotRead)
              .Field(kKeyRunFolders, static_cast<std::int64_t>(history.runFolders))
              .Field(kKeyNote, notRead)
              .body());
  }
  // The code is the same in both forms: with no kept run, --json still prints its object, with an
  // empty runs array, and returns kToolNothing.
  return history.kept.empty() ? kToolNothing : kToolDone;
}
