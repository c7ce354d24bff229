// kelmdbrestore status after a run killed in the middle (a forked child
// stopped dead at a rename over a user's file): interrupted, exit 3, on the
// word of the marker the run left; the next run finishes and says so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/fault_file_ops.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"

namespace {

TEST(RunStatusKilled, AKilledRunIsInterruptedUntilTheNextRunEnds) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FaultFileOps faults;
    faults.fastDisk = true;
    faults.onCrash = [] { _exit(0); };
    faults.FailOn("MoveFileExA", "aisidb32.fil", FaultFileOps::Mode::kCrash);
    sample.Run();
    _exit(3);  // the run never got there
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  for (const char* flag : {"", "--json"}) {
    std::vector<std::string> args = {"status"};
    if (*flag) args.push_back(flag);
    const ToolSaid said = RunTool(p, args);
    EXPECT_EQ(said.code, 3) << said.text();
    const std::string want = *flag ? "\"state\":\"interrupted\"" : "interrupted run=1 ";
    EXPECT_NE(said.text().find(want), std::string::npos) << said.text();
    EXPECT_NE(said.text().find(*flag ? "\"source\":\"marker\"" : "source=marker"), std::string::npos) << said.text();
  }
  // The killed run's folder lists as interrupted, its changes so far shown.
  const ToolSaid list = RunTool(p, {"list"});
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.text().find("state=interrupted"), std::string::npos) << list.text();

  sample.Run();
  const ToolSaid after = RunTool(p, {"status"});
  EXPECT_EQ(after.code, 0) << after.text();
  EXPECT_NE(after.text().find("done run=2 "), std::string::npos) << after.text();
  EXPECT_NE(after.text().find("interrupted_before=1"), std::string::npos) << after.text();
}

}  // namespace
