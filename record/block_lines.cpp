/*
 * Turns the typed lines of a run's log block into log lines and reads them back from parsed
 * records. Each WriteLine overload picks the event word and adds the fields in a fixed order; the
 * ParseLine overload for the same type checks that word first, returns false with the target
 * untouched when it doesn't match, and otherwise replaces the whole target. Both directions go
 * through the same key constants, so a field added to one side has to be added to the other.
 * Values that say nothing are mostly left out when writing, and the readers turn a missing number
 * into 0 or an empty optional. StartOf and EndOf apply this to the two ends of a block.
 */
#include "record/block_lines.h"

#include "record/outcome_words.h"
#include "record/words.h"

namespace {

using Line = RunLogLine;

// Code and text go in together or not at all, which lets ErrorOf take the presence of either key
// as the sign of an error.
void AddError(Line& line, const std::optional<LoggedError>& error) {
  if (error) line.Field(kKeyError, error->code).Field(kKeyErrorText, error->text);
}

// One key is enough to count as an error: a record with only the text gives code 0 and that text.
std::optional<LoggedError> ErrorOf(const LogRecord& r) {
  if (!r.Has(kKeyError) && !r.Has(kKeyErrorText)) return std::nullopt;
  return LoggedError{r.Number(kKeyError, 0), r.Field(kKeyErrorText)};
}

void AddIf(Line& line, const char* key, const std::string& value) {
  if (!value.empty()) line.Field(key, value);
}

// Keeps a logged 0 apart from a missing field, which Number with its fallback of 0 can't do alone.
std::optional<std::int64_t> NumberIf(const LogRecord& r, const char* key) {
  if (!r.Has(key)) return std::nullopt;
  return r.Number(key, 0);
}

// Gives 0, which stands for no run number, for anything missing or outside 1 to 4294967295.
// Without the upper check the cast would wrap: 4294967297 would come back as run 1.
std::uint32_t RunNumberOf(const LogRecord& r) {
  const std::int64_t n = r.Number(kKeyRun, 0);
  return n > 0 && n <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(n) : 0;
}

// A merge's names of each kind, with the count that counts them.
struct NamesKey {
  const char* key;
  std::vector<std::string> LoggedMerge::*names;
  std::int64_t MergeCounts::*count;
};
// AddMergeFields and MergeFieldsOf both walk this table through its member pointers, so a new kind
// of name needs a row here and no change in either loop.
const NamesKey kNames[] = {{kKeyCarriedNames, &LoggedMerge::carried, &MergeCounts::carried},
                           {kKeySupersededNames, &LoggedMerge::superseded, &MergeCounts::superseded},
                           {kKeyDifferingNames, &LoggedMerge::differing, &MergeCounts::differing},
                           {kKeyDroppedNames, &LoggedMerge::dropped, &MergeCounts::dropped}};

}  // namespace

std::optional<LoggedError> LoggedErrorOf(const FileError& error) {
  if (error.none()) return std::nullopt;
  return LoggedError{static_cast<std::int64_t>(error.code), ErrorText(error)};
}

Line WriteLine(const LocalTime& when, const StartLine& l) {
  Line line(when, kEventStart);
  AddIf(line, kKeyProgram, l.program);
  if (l.takeOf != 0) line.Field(kKeyTakeOf, static_cast<std::int64_t>(l.takeOf));
  line.Field(kKeyVersion, l.version).Field(kKeyRun, static_cast<std::int64_t>(l.runNumber)).Field(kKeyArgs, l.args);
  // The region's name depends on its number: without a region, a name set in the struct isn't
  // logged.
  if (l.region) line.Field(kKeyRegion, *l.region).Field(kKeyRegionName, l.regionName);
  // Three states are kept: no field when hasReset is false, otherwise a yes or a no.
  if (l.hasReset) line.Field(kKeyReset, l.reset ? kYes : kNo);
  return line.Field(kKeyProgramDir, l.programDir).Field(kKeyCwd, l.cwd);
}

bool ParseLine(const LogRecord& r, StartLine* l) {
  if (r.event != kEventStart) return false;
  *l = StartLine{};
  l->program = r.Field(kKeyProgram);
  l->version = r.Field(kKeyVersion);
  l->runNumber = RunNumberOf(r);
  l->args = r.Field(kKeyArgs);
  l->region = NumberIf(r, kKeyRegion);
  l->regionName = r.Field(kKeyRegionName);
  l->hasReset = r.Has(kKeyReset);
  l->reset = r.Field(kKeyReset) == kYes;
  l->programDir = r.Field(kKeyProgramDir);
  l->cwd = r.Field(kKeyCwd);
  const std::int64_t takeOf = r.Number(kKeyTakeOf, 0);
  // Same range rule as RunNumberOf: a value that doesn't fit 32 bits becomes 0, which the writer
  // treats as nothing to log.
  l->takeOf = takeOf > 0 && takeOf <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(takeOf) : 0;
  return true;
}

Line WriteLine(const LocalTime& when, const InterruptedLine& l) {
  Line line(when, kEventInterrupted);
  // Run number 0 means the interrupted run isn't known, so its start time is left out too, even if
  // set.
  if (l.runNumber != 0) line.Field(kKeyRun, static_cast<std::int64_t>(l.runNumber)).Field(kKeyStarted, l.started);
  return line.Field(kKeyNote, l.note);
}

bool ParseLine(const LogRecord& r, InterruptedLine* l) {
  if (r.event != kEventInterrupted) return false;
  *l = InterruptedLine{RunNumberOf(r), r.Field(kKeyStarted), r.Field(kKeyNote)};
  return true;
}

Line WriteLine(const LocalTime& when, const StoppedLine& l) {
  Line line(when, kEventStopped);
  AddIf(line, kKeyPath, l.path);
  AddIf(line, kKeyDuring, l.during);
  line.Field(kKeyReason, l.reason);
  AddError(line, l.error);
  return line.Field(kKeyNote, l.note);
}

bool ParseLine(const LogRecord& r, StoppedLine* l) {
  if (r.event != kEventStopped) return false;
  *l = StoppedLine{r.Field(kKeyPath), r.Field(kKeyDuring), r.Field(kKeyReason), ErrorOf(r), r.Field(kKeyNote)};
  return true;
}

Line WriteLine(const LocalTime& when, const SettingsLine& l) {
  Line line(when, kEventSettings);
  line.Field(kKeyPath, l.path).Field(kKeyFile, l.file);
  AddIf(line, kKeyReason, l.reason);
  AddError(line, l.error);
  return line;
}

bool ParseLine(const LogRecord& r, SettingsLine* l) {
  if (r.event != kEventSettings) return false;
  *l = SettingsLine{r.Field(kKeyPath), r.Field(kKeyFile), r.Field(kKeyReason), ErrorOf(r)};
  return true;
}

Line WriteLine(const LocalTime& when, const FilledLine& l) {
  return Line(when, kEventFilled).Field(kKeyKey, l.key).Field(kKeyValue, l.value);
}

bool ParseLine(const LogRecord& r, FilledLine* l) {
  if (r.event != kEventFilled) return false;
  *l = FilledLine{r.Field(kKeyKey), r.Field(kKeyValue)};
  return true;
}

Line WriteLine(const LocalTime& when, const RegionLine& l) {
  Line line(when, kEventRegion);
  // The value is written only beside a key; once there is a key, an empty value is still logged.
  if (!l.key.empty()) line.Field(kKeyKey, l.key).Field(kKeyValue, l.value);
  if (l.index) line.Field(kKeyIndex, *l.index);
  line.Field(kKeyHow, l.how);
  AddIf(line, kKeyReason, l.reason);
  AddIf(line, kKeyNote, l.note);
  return line;
}

bool ParseLine(const LogRecord& r, RegionLine* l) {
  if (r.event != kEventRegion) return false;
  *l = RegionLine{r.Field(kKeyKey), r.Field(kKeyValue), NumberIf(r, kKeyIndex),
                  r.Field(kKeyHow), r.Field(kKeyReason), r.Field(kKeyNote)};
  return true;
}

Line WriteLine(const LocalTime& when, const UsesLine& l) {
  return Line(when, kEventUses).Field(kKeyWhat, l.what).Field(kKeyPath, l.path);
}

bool ParseLine(const LogRecord& r, UsesLine* l) {
  if (r.event != kEventUses) return false;
  *l = UsesLine{r.Field(kKeyWhat), r.Field(kKeyPath)};
  return true;
}

Line WriteLine(const LocalTime& when, const RunJournalLine& l) {
  Line line(when, kEventJournal);
  AddIf(line, kKeyPath, l.path);
  if (l.entries) line.Field(kKeyEntries, *l.entries);
  AddIf(line, kKeyReason, l.reason);
  AddError(line, l.error);
  return line;
}

bool ParseLine(const LogRecord& r, RunJournalLine* l) {
  if (r.event != kEventJournal) return false;
  *l = RunJournalLine{r.Field(kKeyPath), NumberIf(r, kKeyEntries), r.Field(kKeyReason), ErrorOf(r)};
  return true;
}

Line WriteLine(const LocalTime& when, const PassedOverLine& l) {
  return Line(when, kEventSkipped).Field(kKeyPath, l.path).Field(kKeyReason, l.reason).Field(kKeyNote, l.note);
}

bool ParseLine(const LogRecord& r, PassedOverLine* l) {
  // Outcome lines can carry the skipped event as well. The step field tells them apart: with a
  // step the record is left to the OutcomeLine overload, without one it belongs here.
  if (r.event != kEventSkipped || r.Has(kKeyStep)) return false;
  *l = PassedOverLine{r.Field(kKeyPath), r.Field(kKeyReason), r.Field(kKeyNote)};
  return true;
}

Line WriteLine(const LocalTime& when, const RetiredLine& l) {
  return Line(when, kEventRetired).Field(kKeyPath, l.path);
}

bool ParseLine(const LogRecord& r, RetiredLine* l) {
  if (r.event != kEventRetired) return false;
  *l = RetiredLine{r.Field(kKeyPath)};
  return true;
}

// Counts come first, then the names of each kind that has some, with the kind's count handed to
// ListedNamesText next to the list. A dropped count of 0 is omitted and reads back as 0 in
// MergeFieldsOf.
void AddMergeFields(Line& line, const LoggedMerge& m) {
  for (const MergeCountKey& c : kMergeCountKeys)
    // A merge that dropped nothing says nothing of it.
    if (c.count != &MergeCounts::dropped || m.counts.dropped > 0) line.Field(c.key, m.counts.*c.count);
  for (const NamesKey& n : kNames)
    if (!(m.*n.names).empty()) line.Field(n.key, ListedNamesText(m.*n.names, m.counts.*n.count));
}

LoggedMerge MergeFieldsOf(const LogRecord& r) {
  LoggedMerge m;
  for (const MergeCountKey& c : kMergeCountKeys) m.counts.*c.count = r.Number(c.key, 0);
  for (const NamesKey& n : kNames)
    if (r.Has(n.key)) m.*n.names = ListedNamesOf(r.Field(n.key));
  return m;
}

// Here the event word comes from the struct, not from a constant. The step is written even when
// empty, because ParseLine refuses an outcome without that key.
Line WriteLine(const LocalTime& when, const OutcomeLine& l) {
  Line line(when, l.event.c_str());
  line.Field(kKeyStep, l.step);
  AddIf(line, kKeyPath, l.path);
  AddIf(line, kKeyShipped, l.shipped);
  AddIf(line, kKeyFrom, l.from);
  AddIf(line, kKeyTo, l.to);
  AddIf(line, kKeyOther, l.other);
  AddIf(line, kKeyReason, l.reason);
  AddIf(line, kKeyReference, l.reference);
  AddIf(line, kKeySetting, l.setting);
  AddIf(line, kKeyCheck, l.check);
  AddIf(line, kKeyDetailPath, l.detailPath);
  AddIf(line, kKeyNote, l.note);
  AddError(line, l.error);
  if (l.wasReadOnly) line.Field(kKeyWasReadOnly, kYes);
  // Only a count above 1 is logged, so 1 is not preserved: a line written with links 1 reads back
  // as 0.
  if (l.links > 1) line.Field(kKeyLinks, l.links);
  if (l.merge) AddMergeFields(line, *l.merge);
  return line;
}

bool ParseLine(const LogRecord& r, OutcomeLine* l) {
  if (!r.Has(kKeyStep)) return false;
  bool outcome = false;
  // Accepts just the events that the end line can total, so a line written with another event word
  // is refused here.
  for (Event e : kEventsInTotals) outcome = outcome || r.event == EventWord(e);
  if (!outcome) return false;
  *l = OutcomeLine{};
  l->event = r.event;
  l->step = r.Field(kKeyStep);
  l->path = r.Field(kKeyPath);
  l->shipped = r.Field(kKeyShipped);
  l->from = r.Field(kKeyFrom);
  l->to = r.Field(kKeyTo);
  l->other = r.Field(kKeyOther);
  l->reason = r.Field(kKeyReason);
  l->reference = r.Field(kKeyReference);
  l->setting = r.Field(kKeySetting);
  l->check = r.Field(kKeyCheck);
  l->detailPath = r.Field(kKeyDetailPath);
  l->note = r.Field(kKeyNote);
  l->error = ErrorOf(r);
  l->wasReadOnly = r.Field(kKeyWasReadOnly) == kYes;
  l->links = r.Number(kKeyLinks, 0);
  // Merge fields are read by event, not by presence: a merged record without counts still gets a
  // LoggedMerge full of zeros, and other events leave it unset.
  if (r.event == kEventMerged) l->merge = MergeFieldsOf(r);
  return true;
}

Line WriteLine(const LocalTime& when, const EndLine& l) {
  Line line(when, kEventEnd);
  line.Field(kKeyResult, l.result);
  // For other results the two counts are dropped, and the reader gives 0 for both.
  if (l.result == kResultIncomplete) line.Field(kKeyWaiting, l.waiting).Field(kKeyFailed, l.failed);
  line.Field(kKeyTookMs, l.tookMs).Field(kKeyEvents, l.events);
  for (const auto& [word, n] : l.totals) line.Field(word.c_str(), n);
  if (l.taken) line.Field(kKeyTaken, *l.taken);
  return line;
}

bool ParseLine(const LogRecord& r, EndLine* l) {
  if (r.event != kEventEnd) return false;
  *l = EndLine{};
  l->result = r.Field(kKeyResult);
  l->waiting = r.Number(kKeyWaiting, 0);
  l->failed = r.Number(kKeyFailed, 0);
  l->tookMs = r.Number(kKeyTookMs, 0);
  l->events = r.Number(kKeyEvents, 0);
  // Totals come back in the order of kEventsInTotals, whatever order they were written in, and a
  // word outside that list is lost. A word that is absent gets no entry, while one logged as 0
  // does.
  for (Event e : kEventsInTotals)
    if (r.Has(EventWord(e))) l->totals.emplace_back(EventWord(e), r.Number(EventWord(e), 0));
  l->taken = NumberIf(r, kKeyTaken);
  return true;
}

Line WriteLine(const LocalTime& when, const TakeLine& l) {
  // The taken flag has no field of its own; the choice of event word carries it, and ParseLine
  // recovers it from there.
  Line line(when, l.taken ? kEventTaken : kEventLeft);
  line.Field(kKeyPath, l.path).Field(kKeyName, l.name);
  AddIf(line, kKeyAs, l.as);
  AddIf(line, kKeyReason, l.reason);
  AddIf(line, kKeyNote, l.note);
  return line;
}

bool ParseLine(const LogRecord& r, TakeLine* l) {
  if ((r.event != kEventTaken && r.event != kEventLeft) || !r.Has(kKeyName)) return false;
  *l = TakeLine{r.event == kEventTaken, r.Field(kKeyPath), r.Field(kKeyName), r.Field(kKeyAs), r.Field(kKeyReason),
                r.Field(kKeyNote)};
  return true;
}

// An empty block, or one whose first line isn't a start line, gives a default StartLine, so the
// caller can't tell these from the result alone. The emptiness check has to come before
// startLine() is asked for.
StartLine StartOf(const LogBlock& block) {
  StartLine start;
  if (!block.lines.empty()) ParseLine(block.startLine(), &start);
  return start;
}

// A block that hasn't ended gives a default EndLine; callers that need to know the difference must
// ask block.ended() themselves.
EndLine EndOf(const LogBlock& block) {
  EndLine end;
  if (block.ended()) ParseLine(block.endLine(), &end);
  return end;
}
