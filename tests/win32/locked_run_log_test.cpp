// A log that another program holds open without sharing, as an editor or a
// viewer may: the run does all it would do, and the log stays as it was.
#include <gtest/gtest.h>

#include "app/run_log.h"
#include "platform/fileapi.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(LockedRunLog, ALogHeldByAnotherProgramChangesNothingElse) {
  TempDir dir;
  const std::string p = dir / "KELM 2D/";
  MakeDirectory(p);
  const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
  WriteBytes(p + kRunLogName, "an earlier run\r\n");
  plat::HANDLE held =
      plat::CreateFileA((p + kRunLogName).c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, plat::OPEN_EXISTING);
  ASSERT_NE(held, plat::INVALID_HANDLE_VALUE);
  RunLikeTheInstaller(p, args);
  plat::CloseHandle(held);
  ExpectSampleResult(p, SampleScenario::kFirstInstall);
  EXPECT_EQ(ReadBytes(p + kRunLogName), "an earlier run\r\n");

  // Released, it takes the next run's block.
  RunLikeTheInstaller(p, args);
  EXPECT_EQ(RunLogProblems(ReadBytes(p + kRunLogName)), "");
}

}  // namespace
