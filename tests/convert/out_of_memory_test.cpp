// Running out of memory stops either program where it is, never by a crash:
// kelmdbconv logs where it stopped and exits 0, showing nothing, and what
// it did is in its journal for a restore; kelmdbrestore says so and exits
// 3, and a restore stopped this way goes on when run again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/entry.h"
#include "record/log_file.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/pre_run_content.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"

namespace {

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(OutOfMemory, ARunStopsWhereItRanOutLogsItExitsZeroAndCanBePutBack) {
  struct Case {
    const char* what;
    const char* operation;
    const char* file;
    const char* during;  // the block's stopped line names it
  };
  const Case cases[] = {
      {"reading the settings file", "ReadFile", "kelm2dw.ini", "StartUp"},
      {"in a merge", "ReadFile", "temp_databases/gen_db32.fil", "InstallDatabases"},
      {"in a later step", "ReadFile", "ml_lib32.fil", "MergeMovingLoadLibrary"},
      {"writing the run's record, after the steps", "MoveFileExA", "record", "Run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SampleInstallation sample(SampleScenario::kOldUserCopy);
    const std::string& p = sample.programDir();
    const SampleArguments a = sample.args();
    std::vector<std::string> shown;
    {
      CurrentFolder here(p);
      FaultFileOps faults;
      RunOutOfMemoryAt(faults, c.operation, c.file);
      EXPECT_EQ(RunUtility({"kelmdbconv", std::to_string(a.region), std::to_string(a.reset)}, p, RunWithoutFrame,
                           [&](const std::string& line) { shown.push_back(line); }),
                0);
    }
    EXPECT_TRUE(shown.empty());
    const std::string log = ReadBytes(p + kRunLogName);
    EXPECT_EQ(RunLogProblems(log), "") << log;
    bool said = false;
    for (const LogLine& line : LastRunLogBlock(log))
      said = said || (line.event == "stopped" && line.Field("reason") == "out_of_memory" && line.Field("during") == c.during);
    EXPECT_TRUE(said) << log;
    EXPECT_EQ(LastRunLogBlock(log).back().Field("result"), "stopped") << log;

    // What it changed is put back; nothing is worse.
    const ToolSaid restore = RunTool(p, {"restore"});
    EXPECT_TRUE(restore.code == 0 || restore.code == 2) << restore.text();
    EXPECT_EQ(PreRunContentNotNamed(p, {restore.text()}), "") << restore.text();
  }
}

TEST(OutOfMemory, TheRestoreToolSaysSoExitsThreeAndARestoreGoesOnWhenRunAgain) {
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string& p = sample.programDir();
  sample.Run();
  for (const char* command : {"status", "list", "show"}) {
    SCOPED_TRACE(command);
    FaultFileOps faults;
    RunOutOfMemoryAt(faults, "ReadFile", "journal");
    const ToolSaid said = RunTool(p, {command});
    EXPECT_EQ(said.code, 3) << said.text();
    EXPECT_TRUE(Has(said.text(), "kelmdbrestore: out of memory")) << said.text();
  }
  ToolSaid stopped;
  {
    FaultFileOps faults;
    RunOutOfMemoryAt(faults, "MoveFileExA", "gen_db32.fil");
    stopped = RunTool(p, {"restore"});
  }
  EXPECT_EQ(stopped.code, 3) << stopped.text();
  EXPECT_TRUE(Has(stopped.text(), "kelmdbrestore: out of memory")) << stopped.text();
  const ToolSaid again = RunTool(p, {"restore"});
  EXPECT_EQ(again.code, 0) << again.text();
  EXPECT_EQ(PreRunContentNotNamed(p, {stopped.text(), again.text()}), "") << again.text();
}

}  // namespace
