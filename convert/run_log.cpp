/*
 * Turns a finished run's RunLogBlock into the text lines of its log block and into the
 * ResultRecord of the same run. RunLogLines sets the order: the start line, then the lock or the
 * settings, the steps' outcomes, the journal and the end line. Its helpers push onto one shared
 * vector, so the order of the calls is the order of the lines. ResultOfRun does the tally for both
 * the end line and the record, which keeps the two in agreement. Lines about the run's beginning
 * are stamped with `started`, the others with `ended`.
 */
#include "convert/run_log.h"

#include <algorithm>
#include <utility>

#include "fileio/file_error.h"
#include "fileio/file_stream.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"
#include "record/block_lines.h"
#include "record/log_line.h"
#include "record/outcome_words.h"
#include "record/words.h"
#include "settings/region_table.h"
#include "settings/run_folders_of.h"

namespace {

// The check comes before the table is indexed, since a block may hold an index outside it; the
// name is then empty, and AddRegionNotUsed says why.
std::string RegionName(std::int32_t index) { return IsValidRegion(index) ? RegionTable[index] : ""; }

// The file an outcome names beside its own, under the key its event gives
// it: the file it came from, the backup it went to, or the shipped file.
std::string* OtherOf(Event event, OutcomeLine* line) {
  switch (event) {
    case Event::kInstalled:
    case Event::kReplaced:
    case Event::kMerged: return &line->from;
    case Event::kBackedUp: return &line->to;
    case Event::kKept:
    case Event::kWaits:
    case Event::kLeft:
    case Event::kRemoved:
    case Event::kSkipped: return &line->shipped;
    case Event::kCreated:
    case Event::kMadeNormal: break;
  }
  return &line->other;
}

// Empty paths are left out, not resolved, so a field stays empty when the outcome has nothing for
// it. `context` may be null; it serves only to find the setting.
OutcomeLine OutcomeLineOf(const std::string& step, const FileOutcome& o, const InstallContext* context) {
  OutcomeLine line;
  line.event = EventWord(o.event);
  line.step = step;
  // A line about a staged file alone names it as the shipped file.
  if (!o.path.empty()) line.path = FullPath(o.path);
  if (!o.staged.empty()) line.shipped = FullPath(o.staged);
  // Must follow the staged path: for kKept, kWaits, kLeft, kRemoved and kSkipped both are written
  // to `shipped`, and `other` wins when the outcome has the two.
  if (!o.other.empty()) *OtherOf(o.event, &line) = FullPath(o.other);
  line.reason = ReasonWord(o.reason);
  if (!o.reference.empty()) line.reference = FullPath(o.reference);
  // Only these two reasons lie in the folder and not in the file, so only they send the reader to
  // the setting behind the path.
  if ((o.reason == Reason::kFolderMissing || o.reason == Reason::kReservedFolder) && context && !o.path.empty())
    line.setting = SettingOf(*context, o.path);
  line.check = o.check;
  // An invalid name's entry is full already, its name as the folder holds
  // it: resolved, a `..` in the name would name another file.
  if (!o.detailPath.empty())
    line.detailPath = o.reason == Reason::kInvalidName ? o.detailPath : FullPath(o.detailPath);
  line.note = o.note;
  line.error = LoggedErrorOf(o.error);
  line.wasReadOnly = o.wasReadOnly && o.event != Event::kMadeNormal;
  line.links = o.links;
  if (o.event == Event::kMerged)
    line.merge = LoggedMerge{o.counts, o.carriedNames, o.supersededNames, o.differingNames, o.droppedNames};
  return line;
}

// The switch has no default, so a compiler that checks enumerations can point out a File value
// added without a word. The return after it covers a value outside the enumeration.
const char* SettingsFileWord(SettingsReport::File file) {
  using File = SettingsReport::File;
  switch (file) {
    case File::kMissing: return kSettingsMissing;
    case File::kUnchanged: return kSettingsUnchanged;
    case File::kRewritten: return kSettingsRewritten;
    case File::kNotWritten: return kSettingsNotWritten;
    case File::kUnreadable: return kSettingsUnreadable;
    case File::kPathTooLong: return kSettingsPathTooLong;
  }
  return kSettingsMissing;
}

void SettingsLines(const RunLogBlock& b, std::vector<std::string>* lines) {
  const SettingsReport& s = b.settings;
  using File = SettingsReport::File;
  // StartUp gives no context in this case, so no folder was settled on and the one stopped line
  // says everything.
  if (s.file == File::kUnreadable) {
    lines->push_back(WriteLine(b.started, StoppedLine{FullPath(s.path), "", kReasonUnreadable, LoggedErrorOf(s.error),
                                                      "the settings file cannot be read; nothing was done"})
                         .text());
    return;
  }
  SettingsLine settings{FullPath(s.path), SettingsFileWord(s.file), "", std::nullopt};
  // Hard links are the one cause of a failed write that gets a reason word; any other is told by
  // its error alone.
  if (s.file == File::kNotWritten && s.error.is(ErrorKind::kHasLinks)) settings.reason = ReasonWord(Reason::kHardLinked);
  if (s.file == File::kNotWritten) settings.error = LoggedErrorOf(s.error);
  lines->push_back(WriteLine(b.started, settings).text());
  // Filled values are told only once they are in the file. After kNotWritten the settings line
  // stands alone with its error, so the log claims no value that the file did not get.
  if (s.file == File::kRewritten) {
    for (const WrittenSetting& f : s.filled) lines->push_back(WriteLine(b.started, FilledLine{f.key, f.value}).text());
    if (s.regionWrite != RegionWrite::kNone) {
      RegionLine region;
      region.key = kRegionSetting;
      region.value = s.region;
      region.how = s.regionWrite == RegionWrite::kWritten ? kRegionWritten : kRegionAppended;
      lines->push_back(WriteLine(b.started, region).text());
    }
  }
  if (!b.context) return;
  for (const auto& [what, path] : UsedPaths(*b.context))
    lines->push_back(WriteLine(b.started, UsesLine{what, path}).text());
}

// The lock of the runs folder held by another program.
std::string LockedOutLine(const RunLogBlock& b) {
  return WriteLine(b.started, StoppedLine{FullPath(b.lockPath), "", kReasonLocked, std::nullopt,
                                          "another kelmdbconv or kelmdbrestore is at work here; nothing was done"})
      .text();
}

// The runs folder: the run's folder, why the journal stopped, the old run
// folders removed.
void JournalLines(const RunLogBlock& b, std::vector<std::string>* lines) {
  // This line and the next are independent, and both may appear: a journal that entered 3 changes
  // and then failed gives the folder with 3, then a line with only the reason and the error.
  if (!b.runFolder.empty())
    lines->push_back(WriteLine(b.ended, RunJournalLine{FullPath(b.runFolder), static_cast<std::int64_t>(b.journalEntries),
                                                    "", std::nullopt})
                         .text());
  if (!b.journalFailure.none())
    lines->push_back(
        WriteLine(b.ended, RunJournalLine{"", std::nullopt, kReasonNoJournal, LoggedErrorOf(b.journalFailure)}).text());
  const auto passedOver = [&](const std::string& path, const std::string& note) {
    lines->push_back(WriteLine(b.ended, PassedOverLine{FullPath(path), kReasonRunNumberDoesNotFit, note}).text());
  };
  for (const std::string& skipped : b.passedOverRuns)
    passedOver(skipped, "a folder named as a run folder whose number is too large; it is passed over");
  // The named folders come first, one line each, and the rest are summed up: with 5 unnamed, one
  // line "and 5 more folders..." under the parent of the first named one. Without a named folder
  // there is no parent to take, hence the second test.
  if (b.passedOverUnnamed != 0 && !b.passedOverRuns.empty())
    passedOver(FolderPart(b.passedOverRuns.front()),
               "and " + std::to_string(b.passedOverUnnamed) +
                   " more folders named as run folders whose number is too large; they are passed over");
  if (!b.lastNumberHeldBy.empty())
    passedOver(b.lastNumberHeldBy, "this run folder has the last number a run may take (" +
                                       std::to_string(kLastRunNumber) +
                                       "): no later run can be numbered, so every change waits; remove it");
  for (const std::string& retired : b.retiredRuns)
    lines->push_back(WriteLine(b.ended, RetiredLine{FullPath(retired)}).text());
}

// A region index outside the table: the run writes no DefaultRegion and
// copies no region default files, and says why.
void AddRegionNotUsed(const RunLogBlock& b, std::vector<std::string>* lines) {
  // Without a context no step ran, so the region made no difference to the run.
  if (!b.context || IsValidRegion(b.regionIndex)) return;
  RegionLine region;
  region.index = b.regionIndex;
  region.how = kRegionNotUsed;
  region.reason = kReasonOutside0To8;
  region.note = "no DefaultRegion written and no region default files copied";
  lines->push_back(WriteLine(b.started, region).text());
}

}  // namespace

// Stopped is tested first, because a run that never got to its steps has both counts at 0 and
// would otherwise pass as done. With a context and memory to the end, 0 waiting and 0 failed is
// done, while 2 waiting and 0 failed is incomplete.
RunResult ResultOfRun(const RunLogBlock& b) {
  RunResult result;
  for (const StepRecord& step : b.record.steps) {
    // What waits is what the installs decided; what failed is an operation
    // that no shipped file waits on (a removal, the migration's rebuild).
    for (const StagedFate& f : step.fates)
      if (f.fate == Fate::kWaits) ++result.waiting;
    // A skip without an error is a decision of the step, not a failure, and does not count.
    for (const FileOutcome& o : step.outcomes)
      if (o.event == Event::kSkipped && !o.error.none()) ++result.failed;
  }
  // Done only when no shipped file waits and no operation failed.
  result.result = !b.context || !b.outOfMemoryIn.empty() ? kResultStopped
                  : result.waiting == 0 && result.failed == 0 ? kResultDone
                                                              : kResultIncomplete;
  return result;
}

std::vector<std::string> RunLogLines(const RunLogBlock& b) {
  std::vector<std::string> lines;
  StartLine start;
  start.version = kProgramVersion;
  start.runNumber = b.runNumber;
  start.args = ArgumentsAsGiven(b.args);
  start.region = b.regionIndex;
  start.regionName = RegionName(b.regionIndex);
  start.hasReset = true;
  start.reset = b.resetRegionDefaults != 0;
  start.programDir = b.programDir;
  start.cwd = CurrentFolderPath();
  lines.push_back(WriteLine(b.started, start).text());
  if (b.interrupted) {
    InterruptedLine interrupted{b.interrupted->runNumber, "", "the run before this one was stopped before it ended"};
    // A marker that did not read has the number 0 and no time to show, so `started` stays empty.
    if (interrupted.runNumber != 0) interrupted.started = LogStamp(b.interrupted->started);
    lines.push_back(WriteLine(b.started, interrupted).text());
  }
  // A locked-out run gets the lock's line in place of its settings. Otherwise the settings are
  // left out only when there is no context and memory ran out as well; the stopped line further
  // down then tells what happened.
  if (b.lockedOut) {
    lines.push_back(LockedOutLine(b));
  } else if (b.context || b.outOfMemoryIn.empty()) {
    // A run out of memory before its steps says no more of its settings.
    SettingsLines(b, &lines);
    AddRegionNotUsed(b, &lines);
  }

  EndLine end;
  // The totals start at 0 in the order of kEventsInTotals, so their order does not depend on what
  // happened first. An event outside that table counts in `end.events` alone, and the totals can
  // then add up to less.
  for (Event e : kEventsInTotals) end.totals.push_back({EventWord(e), 0});
  for (const StepRecord& step : b.record.steps) {
    for (const FileOutcome& o : step.outcomes) {
      lines.push_back(WriteLine(b.ended, OutcomeLineOf(step.name, o, b.context ? &*b.context : nullptr)).text());
      ++end.events;
      for (auto& [word, n] : end.totals)
        if (word == EventWord(o.event)) ++n;
    }
  }
  // The outcomes above are those of finished steps: RunInstallSteps returns before it records the
  // step that ran out of memory.
  if (!b.outOfMemoryIn.empty())
    lines.push_back(WriteLine(b.ended, StoppedLine{"", b.outOfMemoryIn, kReasonOutOfMemory, std::nullopt,
                                                   "the program ran out of memory: it stopped there, and what was not "
                                                   "done is left as it was (shipped files stay staged) for the next run"})
                        .text());
  JournalLines(b, &lines);
  const RunResult result = ResultOfRun(b);
  end.result = result.result;
  end.waiting = result.waiting;
  end.failed = result.failed;
  end.tookMs = b.elapsedMs;
  lines.push_back(WriteLine(b.ended, end).text());
  return lines;
}

ResultRecord ResultRecordOf(const RunLogBlock& block) {
  ResultRecord record;
  record.runNumber = block.runNumber;
  record.result = ResultOfRun(block);
  for (const StepRecord& step : block.record.steps) {
    // A fate of kNothingStaged concerns no shipped file and is left out. The last field is the
    // reverse of `unstaged`.
    for (const StagedFate& f : step.fates)
      if (f.fate != Fate::kNothingStaged)
        record.fates.push_back({FullPath(f.staged), FateWord(f.fate), ReasonWord(f.cause), !f.unstaged});
    for (const FileOutcome& o : step.outcomes) {
      if (o.event != Event::kMerged) continue;
      // An empty `other` is kept empty, not resolved as a path, so the record shows that the merge
      // named no second file.
      record.merges.push_back({FullPath(o.path), o.other.empty() ? "" : FullPath(o.other), o.counts, o.carriedNames,
                               o.supersededNames, o.differingNames, o.droppedNames});
    }
  }
  return record;
}
