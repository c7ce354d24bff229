// One key, one meaning, one type over every block the samples write: runs
// that install, merge, wait and fail, the restores after them, and the
// lines and JSON kelmdbrestore prints about them.
#include "tests/support/log_key_types.h"

#include <gtest/gtest.h>

#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LogKeyTypes, ANumberAndAPathUnderOneKeyAreCaught) {
  LogKeyTypes types;
  types.AddLog("2026-12-17 09:14:03 merged step=S path=/d/gen_db32.fil other=4\r\n", "a");
  EXPECT_EQ(types.Problems(), "");
  types.AddToolLines({"removed step=S other=/p/temp_databases/gen_db32.fil"}, "b");
  const std::string problems = types.Problems();
  EXPECT_NE(problems.find("other= has 2 types"), std::string::npos) << problems;
  EXPECT_NE(problems.find("number in a: merged"), std::string::npos) << problems;
}

// The JSON's keys are held to the log's: a key is one kind in both, and a
// path key holds an absolute path only, a relative name there a problem
// even where nothing else gave the key.
TEST(LogKeyTypes, TheJsonKeepsTheKindsOfTheLogAndAPathKeyIsAlwaysAbsolute) {
  struct Row {
    const char* what;
    const char* log;   // a block's line, "" for none
    const char* json;  // kelmdbrestore's output
    const char* problem;  // "" when none
  };
  const Row rows[] = {
      {"the same kinds", "2026-12-17 09:14:03 waits step=S error=32 reason=locked was_read_only=yes\r\n",
       R"({"run":1,"waiting_files":[{"error":32,"reason":"locked","was_read_only":"yes"}],"reset":true})", ""},
      {"a number in the log, a path in the JSON", "2026-12-17 09:14:03 waits step=S error=32\r\n",
       R"({"waiting_files":[{"error":"C:\\P\\x"}]})", "error= has 2 types"},
      {"a flag in the log, text in the JSON", "2026-12-17 09:14:03 restored step=S dry_run=yes\r\n",
       R"({"dry_run":"maybe"})", "dry_run= has 2 types"},
      {"a relative name under a path key", "",
       R"({"waiting_files":[{"detail_path":"libs\\ml_lib32.BAK"}]})", "detail_path= has 1 types"},
      {"an absolute one", "", R"({"waiting_files":[{"detail_path":"C:\\P\\libs\\ml_lib32.BAK"}]})", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LogKeyTypes types;
    types.AddLog(row.log, "log");
    types.AddJson(row.json, "json");
    const std::string problems = types.Problems();
    if (*row.problem == '\0') EXPECT_EQ(problems, "");
    else EXPECT_NE(problems.find(row.problem), std::string::npos) << problems;
  }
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
      // The same command's JSON, where it has one.
      if (args[0] == "restore") continue;
      std::vector<std::string> json = args;
      json.push_back("--json");
      for (const std::string& line : RunTool(p, json).lines) types.AddJson(line, args[0] + " --json");
    }
    EXPECT_EQ(LogKeyTypeProblems(p), "");
    for (const auto& [path, bytes] : FolderSnapshot(p))
      if (path.find("kelmdbconv.log") != std::string::npos || path.rfind("/log") == path.size() - 4)
        types.AddLog(bytes, path);
  }
  EXPECT_EQ(types.Problems(), "");
}

}  // namespace
