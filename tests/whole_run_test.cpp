// A whole run of the eight steps over sample installations, in the process:
// start-up from the command line's two numbers, the settings file, then the
// steps, with the program folder as the current folder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WholeRun, EachSampleEndsAsExpectedAndASecondRunChangesNothing) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario, "Program Files/KELM 2D/");
    const std::string& p = sample.programDir();
    sample.Run();
    sample.ExpectResult();

    // Every run appends to its log; the rest stays as the first run left it.
    const auto after = WithoutRunLogs(FolderSnapshot(p));
    sample.Run();
    EXPECT_TRUE(WithoutRunLogs(FolderSnapshot(p)) == after);
    EXPECT_EQ(RunLogProblems(ReadBytes(p + "kelmdbconv.log")), "");
  }
}

// A path as the program used it, made relative to the program folder `p`
// (the current folder of the run), with '/' and folded letters, as a
// snapshot names files.
std::string Relative(const std::string& path, const std::string& p) {
  const std::string generic = GenericPath(path, true), folder = GenericPath(p, true);
  return generic.compare(0, folder.size(), folder) == 0 ? generic.substr(folder.size()) : generic;
}

// Every file that the run changed (written, replaced, backed up, removed)
// and every staged file that it left alone has a line in the run's block;
// the totals match the lines (the log check).
TEST(WholeRun, TheLogNamesEveryFileTheRunChangedOrLeftStaged) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    const auto before = WithoutRunLogs(FolderSnapshot(p));
    sample.Run();
    const auto after = WithoutRunLogs(FolderSnapshot(p));
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    ASSERT_EQ(RunLogProblems(log), "");

    std::set<std::string> named;
    for (const LogLine& line : LastRunLogBlock(log)) {
      for (const char* key : {"path", "to", "from", "shipped"}) {
        if (line.Has(key)) named.insert(Relative(line.Field(key), p));
      }
    }
    std::set<std::string> changed;
    for (const auto& [path, bytes] : before) {
      const auto now = after.find(path);
      if (now == after.end() || now->second != bytes) changed.insert(path);
    }
    for (const auto& [path, bytes] : after) {
      if (!before.count(path)) changed.insert(path);
    }
    for (const std::string& path : changed) {
      if (path == "kelm2dw.ini") continue;  // the settings lines tell of it
      EXPECT_TRUE(named.count(Relative(path, ""))) << "no line names " << path;
    }
  }
}

// A settings file that is there but cannot be read would send the update to
// the default folders instead of the user's: the run changes nothing at all
// but its log, every staged file waits where the installer put it, and the
// next run does the job. A settings file that is not there is a first install.
TEST(WholeRun, ASettingsFileThatCannotBeReadLeavesEveryFileAsItWas) {
  for (const PlannedFault& f : WholeReadFaults()) {
    SCOPED_TRACE(f.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    SetReadOnly(p + "kelm2dw.ini", true);
    const auto before = FolderStates(p);
    {
      FaultFileOps faults;
      faults.fastDisk = true;
      faults.FailOperation(f.operation, 1, f.mode, f.error);
      sample.Run();
      EXPECT_GE(faults.faults(), 1);
    }
    EXPECT_EQ(StateDifferences(before, WithoutRunLogs(FolderStates(p))), "");
    // The log says why, when the fault let it be written at all.
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    EXPECT_EQ(log.empty(), f.mode == FaultFileOps::Mode::kFromThenOn);
    if (!log.empty()) {
      EXPECT_EQ(RunLogProblems(log), "");
      const std::vector<LogLine> block = LastRunLogBlock(log);
      ASSERT_EQ(block.size(), 3u);
      EXPECT_EQ(block[1].event, "stopped");
      EXPECT_EQ(block[1].Field("error"), std::to_string(f.error));
      EXPECT_EQ(block[2].Field("result"), "stopped");
    }

    sample.Run();
    sample.ExpectResult();
  }
}

TEST(WholeRun, WithoutASettingsFileTheDefaultFoldersAreUsed) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  RemoveTree(p + "kelm2dw.ini");
  const std::string wood = ReadBytes(p + "temp_databases/wood32.fil");
  ASSERT_NE(wood, "");
  sample.Run();
  EXPECT_FALSE(PathExists(p + "kelm2dw.ini"));
  EXPECT_TRUE(ReadBytes(p + "wood32.fil") == wood);
  EXPECT_FALSE(PathExists(p + "temp_databases"));
}

}  // namespace
