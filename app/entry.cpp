#include "app/entry.h"

#include <optional>

#include "app/command_line.h"
#include "app/run_log.h"
#include "app/run_sequence.h"
#include "app/start_up.h"

int RunUtility(const std::vector<std::string>& args, const std::string& programDir, const RunFrame& frame) {
  // Without its folder the program knows neither where to work nor where to
  // log: it does nothing.
  if (programDir.empty()) return 0;
  RunLogBlock block;
  block.started = LocalTimeNow();
  const std::uint32_t startedMs = MillisecondCount();
  block.args = args;
  block.programDir = programDir;
  const CommandArguments arguments = ParseCommandLine(args);
  block.regionIndex = arguments.regionIndex;
  block.resetRegionDefaults = arguments.resetRegionDefaults;

  block.run = StartUp(arguments, programDir, &block.settings);
  // A run that may change nothing needs no frame either.
  if (block.run) frame([&] { block.record = RunInstallSteps(*block.run); });

  // The whole block is written once the run is over: a run stopped on the
  // way leaves the log as it was, and the log's own writes come after every
  // step's.
  block.ended = LocalTimeNow();
  block.elapsedMs = MillisecondCount() - startedMs;
  AppendRunLog(programDir, RunLogLines(block));
  return 0;
}

void RunWithoutFrame(const std::function<void()>& steps) { steps(); }
