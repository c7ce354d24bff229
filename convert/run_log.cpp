#include "convert/run_log.h"

#include "record/outcome_words.h"

#include <algorithm>
#include <utility>

#include "record/log_words.h"
#include "record/log_line.h"
#include "fileio/file_stream.h"
#include "fileio/file_error.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"
#include "settings/region_table.h"
#include "settings/run_folders_of.h"

namespace {

// The field that names an outcome's other file.
const char* OtherKey(Event event) {
  switch (event) {
    case Event::kInstalled:
    case Event::kReplaced:
    case Event::kMerged: return "from";
    case Event::kBackedUp: return "to";
    case Event::kKept:
    case Event::kWaits:
    case Event::kLeft:
    case Event::kRemoved:
    case Event::kSkipped: return "shipped";
    case Event::kCreated:
    case Event::kMadeNormal: break;
  }
  return "other";
}

using Line = RunLogLine;

std::string RegionName(std::int32_t index) { return IsValidRegion(index) ? RegionTable[index] : ""; }

std::string OutcomeLine(const LocalTime& when, const std::string& step, const FileOutcome& o,
                        const InstallContext* run) {
  Line line(when, EventWord(o.event));
  line.Field("step", step);
  // A line about a staged file alone names it as the shipped file.
  if (!o.path.empty()) line.Field("path", FullPath(o.path));
  if (!o.staged.empty()) line.Field("shipped", FullPath(o.staged));
  if (!o.other.empty()) line.Field(OtherKey(o.event), FullPath(o.other));
  if (o.reason != Reason::kNone) line.Field("reason", ReasonWord(o.reason));
  if (!o.reference.empty()) line.Field("reference", FullPath(o.reference));
  if ((o.reason == Reason::kFolderMissing || o.reason == Reason::kReservedFolder) && run && !o.path.empty()) {
    const std::string setting = SettingOf(*run, o.path);
    if (!setting.empty()) line.Field("setting", setting);
  }
  const bool malformed = o.reason == Reason::kMalformed || o.reason == Reason::kShippedMalformed;
  if (!o.detail.empty()) line.Field(malformed ? "check" : "detail", o.detail);
  if (!o.error.none()) line.Error(o.error);
  if (o.wasReadOnly && o.event != Event::kMadeNormal) line.Field("was_read_only", "yes");
  if (o.links > 1) line.Field("links", static_cast<std::int64_t>(o.links));
  if (o.event == Event::kMerged) {
    line.Field("shipped_records", o.counts.shipped)
        .Field("carried", o.counts.carried)
        .Field("superseded", o.counts.superseded)
        .Field("differing", o.counts.differing);
    if (o.counts.dropped > 0) line.Field("dropped", o.counts.dropped);
    if (!o.carriedNames.empty()) line.Field("carried_names", ListedNamesText(o.carriedNames, o.counts.carried));
    if (!o.supersededNames.empty())
      line.Field("superseded_names", ListedNamesText(o.supersededNames, o.counts.superseded));
    if (!o.differingNames.empty())
      line.Field("differing_names", ListedNamesText(o.differingNames, o.counts.differing));
    if (!o.droppedNames.empty()) line.Field("dropped_names", ListedNamesText(o.droppedNames, o.counts.dropped));
  }
  return line.text();
}

void SettingsLines(const RunLogBlock& b, std::vector<std::string>* lines) {
  const SettingsReport& s = b.settings;
  using File = SettingsReport::File;
  if (s.file == File::kUnreadable) {
    lines->push_back(Line(b.started, kEventStopped)
                         .Field("path", FullPath(s.path))
                         .Field("reason", "unreadable")
                         .Error(s.error)
                         .Field("note", "the settings file cannot be read; nothing was done")
                         .text());
    return;
  }
  const char* state = "missing";
  switch (s.file) {
    case File::kMissing: state = "missing"; break;
    case File::kUnchanged: state = "unchanged"; break;
    case File::kRewritten: state = "rewritten"; break;
    case File::kNotWritten: state = "not_written"; break;
    case File::kUnreadable: state = "unreadable"; break;
    case File::kPathTooLong: state = "path_too_long"; break;
  }
  Line line(b.started, "settings");
  line.Field("path", FullPath(s.path)).Field("file", state);
  if (s.file == File::kNotWritten && s.error.is(ErrorKind::kHasLinks)) line.Field("reason", ReasonWord(Reason::kHardLinked));
  if (s.file == File::kNotWritten) line.Error(s.error);
  lines->push_back(line.text());
  if (s.file == File::kRewritten) {
    for (const WrittenSetting& f : s.filled)
      lines->push_back(Line(b.started, "filled").Field("key", f.key).Field("value", f.value).text());
    if (s.regionWrite != RegionWrite::kNone)
      lines->push_back(Line(b.started, "region")
                           .Field("key", "DefaultRegion")
                           .Field("value", s.region)
                           .Field("how", s.regionWrite == RegionWrite::kWritten ? "written" : "appended")
                           .text());
  }
  if (!b.context) return;
  const InstallContext& context = *b.context;
  const std::vector<std::pair<std::string, std::string>> used = UsedPaths(context);
  for (const auto& [what, path] : used)
    lines->push_back(Line(b.started, "uses").Field("what", what).Field("path", path).text());
}

// The lock of the runs folder held by another program.
std::string LockedOutLine(const RunLogBlock& b) {
  return Line(b.started, kEventStopped)
      .Field("path", FullPath(b.lockPath))
      .Field("reason", "locked")
      .Field("note", "another kelmdbconv or kelmdbrestore is at work here; nothing was done")
      .text();
}

// The runs folder: the run's folder, why the journal stopped, the old run
// folders removed.
void JournalLines(const RunLogBlock& b, std::vector<std::string>* lines) {
  if (!b.runFolder.empty())
    lines->push_back(Line(b.ended, "journal")
                         .Field("path", FullPath(b.runFolder))
                         .Field("entries", static_cast<std::int64_t>(b.journalEntries))
                         .text());
  if (!b.journalFailure.none())
    lines->push_back(Line(b.ended, "journal").Field("reason", "no_journal").Error(b.journalFailure).text());
  for (const std::string& skipped : b.passedOverRuns)
    lines->push_back(Line(b.ended, "skipped")
                         .Field("path", FullPath(skipped))
                         .Field("reason", "run_number_does_not_fit")
                         .Field("note", "a folder named as a run folder whose number is too large; it is passed over")
                         .text());
  if (b.passedOverUnnamed != 0 && !b.passedOverRuns.empty())
    lines->push_back(Line(b.ended, "skipped")
                         .Field("path", FullPath(FolderPart(b.passedOverRuns.front())))
                         .Field("reason", "run_number_does_not_fit")
                         .Field("note", "and " + std::to_string(b.passedOverUnnamed) +
                                            " more folders named as run folders whose number is too large; they are "
                                            "passed over")
                         .text());
  if (!b.lastNumberHeldBy.empty())
    lines->push_back(Line(b.ended, "skipped")
                         .Field("path", FullPath(b.lastNumberHeldBy))
                         .Field("reason", "run_number_does_not_fit")
                         .Field("note", "this run folder has the last number a run may take (" +
                                            std::to_string(kLastRunNumber) +
                                            "): no later run can be numbered, so every change waits; remove it")
                         .text());
  for (const std::string& retired : b.retiredRuns)
    lines->push_back(Line(b.ended, "retired").Field("path", FullPath(retired)).text());
}

// A region index outside the table: the run writes no DefaultRegion and
// copies no region default files, and says why.
void RegionLine(const RunLogBlock& b, std::vector<std::string>* lines) {
  if (!b.context || IsValidRegion(b.regionIndex)) return;
  lines->push_back(Line(b.started, "region")
                       .Field("index", b.regionIndex)
                       .Field("how", "not_used")
                       .Field("reason", "outside_0_8")
                       .Field("note", "no DefaultRegion written and no region default files copied")
                       .text());
}

}  // namespace

RunResult ResultOfRun(const RunLogBlock& b) {
  RunResult context;
  for (const StepRecord& step : b.record.steps) {
    // What waits is what the installs decided; what failed is an operation
    // that no shipped file waits on (a removal, the migration's rebuild).
    for (const StagedFate& f : step.fates)
      if (f.fate == Fate::kWaits) ++context.waiting;
    for (const FileOutcome& o : step.outcomes)
      if (o.event == Event::kSkipped && !o.error.none()) ++context.failed;
  }
  // Done only when no shipped file waits and no operation failed.
  context.result = !b.context || !b.outOfMemoryIn.empty() ? kResultStopped
             : context.waiting == 0 && context.failed == 0   ? kResultDone
                                                 : kResultIncomplete;
  return context;
}

std::vector<std::string> RunLogLines(const RunLogBlock& b) {
  std::vector<std::string> lines;
  lines.push_back(Line(b.started, "start")
                      .Field("version", kProgramVersion)
                      .Field("run", static_cast<std::int64_t>(b.runNumber))
                      .Field("args", ArgumentsAsGiven(b.args))
                      .Field("region", b.regionIndex)
                      .Field("region_name", RegionName(b.regionIndex))
                      .Field("reset", b.resetRegionDefaults != 0 ? "yes" : "no")
                      .Field("program_dir", b.programDir)
                      .Field("cwd", CurrentFolderPath())
                      .text());
  if (b.interrupted) {
    Line line(b.started, kEventInterrupted);
    if (b.interrupted->runNumber != 0)
      line.Field("run", static_cast<std::int64_t>(b.interrupted->runNumber))
          .Field("started", LogStamp(b.interrupted->started));
    lines.push_back(line.Field("note", "the run before this one was stopped before it ended").text());
  }
  if (b.lockedOut) {
    lines.push_back(LockedOutLine(b));
  } else if (b.context || b.outOfMemoryIn.empty()) {
    // A run out of memory before its steps says no more of its settings.
    SettingsLines(b, &lines);
    RegionLine(b, &lines);
  }

  std::vector<std::pair<std::string, std::int64_t>> totals;
  for (Event e : kEventsInTotals) totals.push_back({EventWord(e), 0});
  std::int64_t files = 0;
  for (const StepRecord& step : b.record.steps) {
    for (const FileOutcome& o : step.outcomes) {
      lines.push_back(OutcomeLine(b.ended, step.name, o, b.context ? &*b.context : nullptr));
      ++files;
      const std::string word = EventWord(o.event);
      for (auto& [w, n] : totals)
        if (w == word) ++n;
    }
  }
  if (!b.outOfMemoryIn.empty())
    lines.push_back(Line(b.ended, kEventStopped)
                        .Field("during", b.outOfMemoryIn)
                        .Field("reason", "out_of_memory")
                        .Field("note", "the program ran out of memory: it stopped there, and what was not done is "
                                       "left as it was (shipped files stay staged) for the next run")
                        .text());
  JournalLines(b, &lines);
  Line end(b.ended, "end");
  const RunResult result = ResultOfRun(b);
  end.Field("result", result.result);
  if (result.result == kResultIncomplete) end.Field("waiting", result.waiting).Field("failed", result.failed);
  end.Field("took_ms", static_cast<std::int64_t>(b.elapsedMs));
  end.Field("events", files);
  for (const auto& [word, n] : totals) end.Field(word.c_str(), n);
  lines.push_back(end.text());
  return lines;
}

ResultRecord ResultRecordOf(const RunLogBlock& block) {
  ResultRecord context;
  context.runNumber = block.runNumber;
  context.result = ResultOfRun(block);
  for (const StepRecord& step : block.record.steps) {
    for (const StagedFate& f : step.fates)
      if (f.fate != Fate::kNothingStaged)
        context.fates.push_back({FullPath(f.staged), FateWord(f.fate), ReasonWord(f.cause), !f.unstaged});
    for (const FileOutcome& o : step.outcomes) {
      if (o.event != Event::kMerged) continue;
      const RecordedCounts counts{o.counts.shipped, o.counts.carried, o.counts.superseded, o.counts.differing,
                                  o.counts.dropped};
      context.merges.push_back({FullPath(o.path), o.other.empty() ? "" : FullPath(o.other), counts, o.carriedNames,
                          o.supersededNames, o.differingNames, o.droppedNames});
    }
  }
  return context;
}
