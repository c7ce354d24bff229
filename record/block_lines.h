// The lines of a run's block in the log, one struct for each kind: the
// run writes them (convert/run_log.cpp builds them from what the run did)
// and kelmdbrestore reads them back, each kind's writer beside its parser,
// in the words of record/words.h.
//
// A writer gives the line in the log's manner (record/log_line.h): its
// event word, then its fields in a fixed order, leaving out those it does
// not hold ("" or none). A parser takes a line read back (record/
// log_reading.h): false when the line is of another kind. A field that is
// missing or does not read is taken as not held; the parser refuses no
// line for it (a stopped run may have left any line of its block).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/clock.h"
#include "fileio/file_error.h"
#include "record/log_line.h"
#include "record/log_reading.h"
#include "record/outcome.h"

// An operation's error as a line gives it: the system's code, and what it
// means (error=5 error_text=access_denied).
struct LoggedError {
  std::int64_t code = 0;
  std::string text;
  bool operator==(const LoggedError& o) const { return code == o.code && text == o.text; }
};
// The error of a failed operation; none for FileError's none.
std::optional<LoggedError> LoggedErrorOf(const FileError& error);

// The first line: what the run was.
//   start version=2.4 run=42 args="/quiet" region=1 region_name=CANADA reset=no program_dir=... cwd=...
// A restore's block starts with program=kelmdbrestore.
struct StartLine {
  std::string program;  // "" for a run of kelmdbconv
  std::string version;
  std::uint32_t runNumber = 0;  // 0 when it gives none
  std::string args;
  std::optional<std::int64_t> region;
  std::string regionName;
  bool hasReset = false;  // the line says whether the region's defaults were reset
  bool reset = false;
  std::string programDir;
  std::string cwd;
  // A take's block (program=kelmdbrestore take_of=1 run=43): the run whose
  // pre-run records it put back; its own run= is the take's run folder's.
  std::uint32_t takeOf = 0;
};
RunLogLine WriteLine(const LocalTime& when, const StartLine& line);
bool ParseLine(const LogRecord& record, StartLine* line);

// The run before this one was stopped on the way.
//   interrupted run=41 started="2026-12-17 09:14:03" note=...
struct InterruptedLine {
  std::uint32_t runNumber = 0;  // 0 when its marker did not read
  std::string started;
  std::string note;
};
RunLogLine WriteLine(const LocalTime& when, const InterruptedLine& line);
bool ParseLine(const LogRecord& record, InterruptedLine* line);

// The run stopped: its settings file does not read, another program holds
// the lock, or it ran out of memory (`during` names where).
//   stopped path=... reason=unreadable error=5 error_text=access_denied note=...
//   stopped during=InstallDatabases reason=out_of_memory note=...
struct StoppedLine {
  std::string path;
  std::string during;
  std::string reason;
  std::optional<LoggedError> error;
  std::string note;
};
RunLogLine WriteLine(const LocalTime& when, const StoppedLine& line);
bool ParseLine(const LogRecord& record, StoppedLine* line);

// What the read of the settings file did.
//   settings path=... file=rewritten
//   settings path=... file=not_written reason=hard_linked error=5 error_text=...
struct SettingsLine {
  std::string path;
  std::string file;  // kSettingsMissing, ...
  std::string reason;
  std::optional<LoggedError> error;
};
RunLogLine WriteLine(const LocalTime& when, const SettingsLine& line);
bool ParseLine(const LogRecord& record, SettingsLine* line);

// A setting the run filled in.
//   filled key=SHAPEPATH value=D:\Shapes
struct FilledLine {
  std::string key;
  std::string value;
};
RunLogLine WriteLine(const LocalTime& when, const FilledLine& line);
bool ParseLine(const LogRecord& record, FilledLine* line);

// The region: DefaultRegion written, or an index that is not used.
//   region key=DefaultRegion value=CANADA how=written
//   region index=12 how=not_used reason=outside_0_8 note=...
struct RegionLine {
  std::string key;
  std::string value;
  std::optional<std::int64_t> index;
  std::string how;
  std::string reason;
  std::string note;
};
RunLogLine WriteLine(const LocalTime& when, const RegionLine& line);
bool ParseLine(const LogRecord& record, RegionLine* line);

// A folder or library the run uses.
//   uses what=shape_databases path=D:\Shapes\ .
struct UsesLine {
  std::string what;
  std::string path;
};
RunLogLine WriteLine(const LocalTime& when, const UsesLine& line);
bool ParseLine(const LogRecord& record, UsesLine* line);

// The run's journal: its folder and entries, or why it stopped taking them
// (a line of the log; the journal's own lines are journal/journal_lines.h's).
//   journal path=...\kelmdbconv.runs\... entries=3
//   journal reason=no_journal error=112 error_text=disk_full
struct RunJournalLine {
  std::string path;
  std::optional<std::int64_t> entries;
  std::string reason;
  std::optional<LoggedError> error;
};
RunLogLine WriteLine(const LocalTime& when, const RunJournalLine& line);
bool ParseLine(const LogRecord& record, RunJournalLine* line);

// A folder of the runs folder passed over (a step's skipped line is an
// OutcomeLine: it names its step).
//   skipped path=... reason=run_number_does_not_fit note=...
struct PassedOverLine {
  std::string path;
  std::string reason;
  std::string note;
};
RunLogLine WriteLine(const LocalTime& when, const PassedOverLine& line);
bool ParseLine(const LogRecord& record, PassedOverLine* line);

// An older run folder removed at the end of the run.
//   retired path=...
struct RetiredLine {
  std::string path;
};
RunLogLine WriteLine(const LocalTime& when, const RetiredLine& line);
bool ParseLine(const LogRecord& record, RetiredLine* line);

// A merge's part of its line: its counts, and the names of each kind, the
// first kListedNames of each listed (ListedNamesText). `dropped` is
// written only when the merge dropped a record.
//   shipped_records=4 carried=2 superseded=1 differing=1 [dropped=2] [carried_names="A, B"] ...
struct LoggedMerge {
  MergeCounts counts;
  std::vector<std::string> carried, superseded, differing, dropped;
};
void AddMergeFields(RunLogLine& line, const LoggedMerge& merge);
// The merge's part of a line; a count it does not hold is 0.
LoggedMerge MergeFieldsOf(const LogRecord& record);

// What a step did about a file: one of the events of EventWord.
//   kept step=InstallDatabases path=... shipped=... reason=not_newer
//   merged step=... path=... from=... shipped_records=4 carried=2 ...
struct OutcomeLine {
  std::string event;
  std::string step;
  std::string path;
  std::string shipped;
  std::string from;
  std::string to;
  std::string other;
  std::string reason;
  std::string reference;
  std::string setting;
  std::string check;
  std::string detailPath;  // absolute
  std::string note;
  std::optional<LoggedError> error;
  bool wasReadOnly = false;
  std::int64_t links = 0;  // written when above 1
  std::optional<LoggedMerge> merge;  // a merged line's
};
RunLogLine WriteLine(const LocalTime& when, const OutcomeLine& line);
// False too for a line without its step (a passed-over folder's).
bool ParseLine(const LogRecord& record, OutcomeLine* line);

// The last line: the run's result, how long it took, and how many lines of
// each event its steps gave.
//   end result=incomplete waiting=1 failed=0 took_ms=120 events=9 installed=2 ... skipped=0
struct EndLine {
  std::string result;
  std::int64_t waiting = 0;  // written with an incomplete result
  std::int64_t failed = 0;
  std::int64_t tookMs = 0;
  std::int64_t events = 0;
  std::vector<std::pair<std::string, std::int64_t>> totals;  // each event word of kEventsInTotals
  // A take's: the records it put back (those it left are its "left" total).
  std::optional<std::int64_t> taken = std::nullopt;
};
RunLogLine WriteLine(const LocalTime& when, const EndLine& line);
bool ParseLine(const LogRecord& record, EndLine* line);

// A record a take put back, or left as it is (and why). A take's block
// holds one for each name it was given, between its start and end lines.
//   taken path=D:\Data\gen_db32.fil name=W10X49
//   taken path=... name=W10X49 as=W10X49_OLD
//   left path=... name=W10X49 reason=changed_since note=...
struct TakeLine {
  bool taken = false;  // else left
  std::string path;
  std::string name;
  std::string as;      // --as: the name it was added under
  std::string reason;  // left: kTakeAsBefore, kTakeChangedSince, kTakeAfterNotKept
  std::string note;
};
RunLogLine WriteLine(const LocalTime& when, const TakeLine& line);
// False too for a left line without a record's name (a restore's).
bool ParseLine(const LogRecord& record, TakeLine* line);

// The block's first line, and its last when it ended (an empty EndLine
// when it did not).
StartLine StartOf(const LogBlock& block);
EndLine EndOf(const LogBlock& block);
