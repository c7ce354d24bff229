// The run's log: one block appended to "kelmdbconv.log" in the program folder
// at the end of each run, saying what the run was, what the settings file
// read did, and what each step did to each file, and why.
//
// A line is the local date and time, an event word, then key=value fields
// (logfmt: a value with a blank, a quote, an '=' or nothing is quoted, and
// '"' and '\' are escaped inside quotes). Lines end in CR LF on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/run_record.h"
#include "record/log_file.h"
#include "record/result_record.h"
#include "fileio/clock.h"
#include "journal/journal.h"
#include "fileio/log_value.h"
#include "journal/run_store.h"
#include "settings/install_context.h"
#include "settings/program_settings.h"

// Everything one block says: the run record and what the run was.
struct RunLogBlock {
  LocalTime started;             // stamps the first line and the settings lines
  LocalTime ended;               // stamps the lines of the steps and the last line
  std::uint32_t elapsedMs = 0;
  std::vector<std::string> args;  // as given, element 0 the program
  std::string programDir;
  // The run's number: its run folder's, or the one it would have had.
  std::uint32_t runNumber = 0;
  std::int32_t regionIndex = 0;   // as understood
  std::int32_t resetRegionDefaults = 0;
  SettingsReport settings;
  // The run's folders; none when start-up stopped the run.
  std::optional<InstallContext> context;
  RunRecord record;
  // The lock of the runs folder was held by another program: the run
  // changed nothing.
  bool lockedOut = false;
  std::string lockPath;
  // The run's journal: its folder ("" when the run changed nothing), how
  // many changes it entered, and why it stopped taking them (none while it
  // took every one).
  std::string runFolder;
  std::uint64_t journalEntries = 0;
  FileError journalFailure;
  // The marker of the run before, found at the start: that run was stopped
  // on the way (its fields are zero when the marker did not read).
  std::optional<RunningMarker> interrupted;
  // The older run folders removed at the end of the run.
  std::vector<std::string> retiredRuns;
  // Folders in the runs folder named as run folders whose number does not
  // fit (run_folder.h): passed over, and named (kRunFoldersRead of them at
  // most; `passedOverUnnamed` counts the others).
  std::vector<std::string> passedOverRuns;
  std::size_t passedOverUnnamed = 0;
  // The run folder that holds the last number a run may take, when the run
  // found one: no number is left for it, and every change waits.
  std::string lastNumberHeldBy;
  // Where the run ran out of memory and stopped: a step's name,
  // kStartUpPart or kOutsideStepsPart; "" when it did not.
  std::string outOfMemoryIn;
};

// The parts of a run that are no step, as a block that ran out of memory
// names them: before the steps (the settings file's read), and anywhere
// else (between the steps, the journal's and the block's own work).
constexpr const char* kStartUpPart = "StartUp";
constexpr const char* kOutsideStepsPart = "Run";

// What the run gave, as its end line and its record say: the shipped files
// whose fate is to wait, and the operations that failed with no shipped
// file waiting on them.
RunResult ResultOfRun(const RunLogBlock& block);

// The run's record of its result (record/result_record.h), its paths
// absolute as the log writes them.
ResultRecord ResultRecordOf(const RunLogBlock& block);


// The block's lines, without their line ends. Every file's path is written
// absolute, as the system resolves it when the lines are made (in the run's
// process, so against the run's current folder, which the first line gives).
std::vector<std::string> RunLogLines(const RunLogBlock& block);
