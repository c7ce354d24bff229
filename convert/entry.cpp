#include "convert/entry.h"

#include <new>
#include <optional>

#include "convert/command_line.h"
#include "record/result_record.h"
#include "convert/run_log.h"
#include "convert/run_sequence.h"
#include "convert/start_up.h"
#include "fileio/file_ops.h"
#include "journal/run_folder.h"
#include "journal/run_journal.h"
#include "journal/run_store.h"
#include "journal/stopped_run_temp_files.h"

namespace {

// The block's start: when, with what arguments, where.
RunLogBlock BlockOf(const std::vector<std::string>& args, const std::string& programDir) {
  RunLogBlock block;
  block.started = LocalTimeNow();
  block.args = args;
  block.programDir = programDir;
  const CommandArguments arguments = ParseCommandLine(args);
  block.regionIndex = arguments.regionIndex;
  block.resetRegionDefaults = arguments.resetRegionDefaults;
  return block;
}

// The run and its block in the log, the block filled in as the run goes.
void RunAndLog(const std::vector<std::string>& args, const std::string& programDir, const RunFrame& frame,
               RunLogBlock& block) {
  const std::uint32_t startedMs = MillisecondCount();
  const CommandArguments arguments = ParseCommandLine(args);

  // One program at a time changes the installation: a run that finds
  // another at work changes nothing. A runs folder that cannot be made
  // leaves the run without a journal: every change then waits.
  const std::string runsDir = RunsDir(programDir);
  RunLock lock;
  FileError lockError;
  if (!lock.Acquire(runsDir, &lockError) && lockError.is(ErrorKind::kLocked)) {
    block.lockedOut = true;
    block.lockPath = runsDir + kLockName;
  } else {
    // A marker left by the run before says it was stopped on the way.
    // Its temporary files in the folders of its journal's entries are
    // removed before the steps, wherever the settings now send the run.
    std::vector<std::string> staleTempFiles;
    if (lock.held() && Probe(runsDir + kRunningName) == Presence::kFile) {
      block.interrupted = RunningMarker{};
      std::uint32_t stopped = 0;
      if (ReadRunningMarker(runsDir, &*block.interrupted)) stopped = block.interrupted->runNumber;
      staleTempFiles = StoppedRunTempFiles(runsDir, stopped);
    }
    if (lock.held()) RemoveRunsTempFiles(runsDir);
    std::size_t passedOver = 0;
    for (const std::string& name : RunFoldersPassedOver(runsDir, &passedOver))
      block.passedOverRuns.push_back(runsDir + name);
    block.passedOverUnnamed = passedOver - block.passedOverRuns.size();
    RunJournal journal(runsDir, block.started, lock.held() ? FileError{} : lockError);
    block.runNumber = journal.runNumber();
    if (block.runNumber > kLastRunNumber) {
      const std::vector<std::string> newest = ListRunFolders(runsDir);
      if (!newest.empty()) block.lastNumberHeldBy = runsDir + newest.front();
    }
    if (lock.held()) WriteRunningMarker(runsDir, {block.runNumber, block.started});
    journal.SetLogStart(RunLogLines(block).front());
    journal.SetProgramDir(programDir);
    {
      UserFiles files(journal);
      try {
        block.context = StartUp(arguments, programDir, journal, files, &block.settings);
        if (block.context) block.context->staleTempFiles = staleTempFiles;
      } catch (const std::bad_alloc&) {
        block.outOfMemoryIn = kStartUpPart;
      }
      // A run that may change nothing needs no frame either. Nothing is
      // thrown through the frame, which may be the system's.
      if (block.context) {
        frame([&] {
          try {
            block.record = RunInstallSteps(*block.context, files);
          } catch (const std::bad_alloc&) {
            block.record.outOfMemoryIn = kOutsideStepsPart;
          }
        });
        block.outOfMemoryIn = block.record.outOfMemoryIn;
      }
    }
    const bool complete = journal.Close();
    block.runFolder = journal.folder();
    block.runNumber = journal.runNumber();
    block.journalEntries = journal.entries();
    block.journalFailure = journal.failure();
    // The old run folders go once the new one is complete.
    if (complete && !block.runFolder.empty()) block.retiredRuns = RetireOldRuns(runsDir, kRunFoldersKept);
  }

  // The whole block is written once the run is over: a run stopped on the
  // way leaves the log as it was, and the log's own writes come after every
  // step's.
  block.ended = LocalTimeNow();
  block.elapsedMs = MillisecondCount() - startedMs;
  const std::vector<std::string> lines = RunLogLines(block);
  if (!block.runFolder.empty()) {
    // The record first: a run folder whose copy of the block is whole has
    // it, unless it could not be written.
    WriteResultRecord(block.runFolder, ResultRecordOf(block), block.ended);
    WriteRunLogCopy(block.runFolder, lines);
  }
  AppendRunLog(programDir, lines);
  if (lock.held()) RemoveRunningMarker(runsDir);
}

}  // namespace

int RunUtility(const std::vector<std::string>& args, const std::string& programDir, const RunFrame& frame,
               const UsageOutput& usageOut) {
  // No installer asks for the usage: it is a person at a console, who must
  // not get an update they did not ask for.
  if (AsksForUsage(args)) {
    if (usageOut)
      for (const std::string& line : UtilityUsage()) usageOut(line);
    return 0;
  }
  // Without its folder the program knows neither where to work nor where to
  // log: it does nothing.
  if (programDir.empty()) return 0;
  RunLogBlock block = BlockOf(args, programDir);
  try {
    RunAndLog(args, programDir, frame, block);
  } catch (const std::bad_alloc&) {
    // Out of memory outside the steps: the log says so, with what the
    // block holds by then, when it can.
    try {
      if (block.outOfMemoryIn.empty()) block.outOfMemoryIn = kOutsideStepsPart;
      block.ended = LocalTimeNow();
      AppendRunLog(programDir, RunLogLines(block));
    } catch (const std::bad_alloc&) {
    }
  }
  return 0;
}

void RunWithoutFrame(const std::function<void()>& steps) { steps(); }
