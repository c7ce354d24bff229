/*
 * Runs the restore tool inside the test process and lays out the run states its commands report
 * on. The tool hands its lines to a callback, and they are checked before the caller gets them.
 * The other helpers build their states with the journal's own naming, marker and lock code.
 */
#include "tests/support/status_fixture.h"

#include "record/log_line.h"
#include "restoretool/restore_tool.h"
#include "journal/run_folder.h"
#include "journal/run_store.h"
#include "fileio/lock_file.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include <gtest/gtest.h>

#include "tests/support/json_schema_check.h"
#include "tests/support/temp_dir.h"

std::string ToolSaid::text() const {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

ToolSaid RunTool(const std::string& programDir, std::vector<std::string> args) {
  // The tool takes its own name first, so the command is args[1] from here on.
  args.insert(args.begin(), "kelmdbrestore");
  ToolSaid said;
  said.code = RunRestoreTool(args, programDir, [&](const std::string& line) { said.lines.push_back(line); });
  // Every JSON object the commands give is held to its schema.
  bool json = false;
  for (const std::string& arg : args) json = json || arg == "--json";
  const std::string command = args.size() > 1 ? args[1] : "";
  if (json && (command == "status" || command == "list" || command == "show" || command == "diff" ||
               command == "history") && said.code != 64) {
    // EXPECT lets the check go on to the remaining lines and, unlike ASSERT, may stand in a
    // function that returns a value.
    for (const std::string& line : said.lines)
      EXPECT_EQ(JsonSchemaProblems(line, command), "") << line;
  }
  return said;
}

void LeaveAKilledRun(const std::string& programDir, std::uint32_t runNumber) {
  LocalTime started;
  started.year = 2026, started.month = 12, started.day = 17, started.hour = 9, started.minute = 14;
  const std::string runs = RunsDir(programDir);
  MakeDirectory(runs);
  WriteRunningMarker(runs, {runNumber, started});
  // The marker and the folder name must carry the same number and start time.
  const std::string folder = runs + RunFolderName(runNumber, started);
  MakeDirectory(folder);
  WriteBytes(folder + "\\" + kRunLogCopyName,
             RunLogLine(started, "start")
                     .Field("version", "1.0")
                     .Field("run", static_cast<std::int64_t>(runNumber))
                     .Field("args", "0 0")
                     .text() +
                 "\r\n");
}

void MakeAFileWait(const std::string& p) {
  // The sample's file has to go first: a folder cannot be made over a file of that name.
  RemoveTree(p + "gen_db32.fil");
  MakeDirectory(p + "gen_db32.fil");
}

void LockedOutOverAnIncompleteRun(const SampleInstallation& s, const std::string& p) {
  MakeAFileWait(p);
  s.Run();
  RunLock other;
  // ASSERT leaves only this helper; the calling test goes on. `other` stays in scope through the
  // second run.
  ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
  FaultFileOps noWaiting;  // the waits for the lock are counted, not slept
  s.Run();
}
