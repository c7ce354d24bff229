// A log that another program holds open without sharing, as an editor or a
// viewer may: the run does all it would do, and the log stays as it was.
#include <gtest/gtest.h>

#include "convert/run_log.h"
#include "platform/fileapi.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LockedRunLog, ALogHeldByAnotherProgramChangesNothingElse) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  WriteBytes(p + kRunLogName, "an earlier run\r\n");
  plat::HANDLE held =
      plat::CreateFileA((p + kRunLogName).c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, plat::OPEN_EXISTING);
  ASSERT_NE(held, plat::INVALID_HANDLE_VALUE);
  sample.Run();
  plat::CloseHandle(held);
  sample.ExpectResult();
  EXPECT_EQ(ReadBytes(p + kRunLogName), "an earlier run\r\n");

  // Released, it takes the next run's block.
  sample.Run();
  EXPECT_EQ(RunLogProblems(ReadBytes(p + kRunLogName)), "");
}

}  // namespace
