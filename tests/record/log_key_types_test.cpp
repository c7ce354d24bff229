// One key, one meaning, one type over every block the samples write: runs
// that install, merge, wait and fail, the restores after them, and the
// lines kelmdbrestore prints about them.
#include "tests/support/log_key_types.h"

#include <gtest/gtest.h>

#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LogKeyTypes, ANumberAndAPathUnderOneKeyAreCaught) {
  LogKeyTypes types;
  types.AddLog("2026-12-17 09:14:03 merged step=S path=/d/gen_db32.fil shipped=4\r\n", "a");
  EXPECT_EQ(types.Problems(), "");
  types.AddToolLines({"removed step=S shipped=/p/temp_databases/gen_db32.fil"}, "b");
  const std::string problems = types.Problems();
  EXPECT_NE(problems.find("shipped= has 2 types"), std::string::npos) << problems;
  EXPECT_NE(problems.find("number in a: merged"), std::string::npos) << problems;
}

TEST(LogKeyTypes, EveryBlockTheSamplesWriteGivesEachKeyOneType) {
  LogKeyTypes types;
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    sample.Run();
    // A second run with a file that waits and a settings value that fails.
    sample.LayAgain();
    RemoveTree(p + "gen_db32.fil");
    MakeDirectory(p + "gen_db32.fil");
    {
      FaultFileOps faults;
      faults.FailOn("MoveFileExA", TempFileFor("libs/ml_lib32.fil"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
      sample.Run();
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"status"}, {"list"}, {"show"}, {"show", "1"}, {"restore", "--dry-run"}, {"restore"}, {"status"},
             {"show", "2"}, {"restore"}, {"show", "1"}}) {
      types.AddToolLines(RunTool(p, args).lines, args[0]);
    }
    EXPECT_EQ(LogKeyTypeProblems(p), "");
    for (const auto& [path, bytes] : FolderSnapshot(p))
      if (path.find("kelmdbconv.log") != std::string::npos || path.rfind("/log") == path.size() - 4)
        types.AddLog(bytes, path);
  }
  EXPECT_EQ(types.Problems(), "");
}

}  // namespace
