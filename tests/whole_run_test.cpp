// A whole run of the eight steps over sample installations, in the process:
// start-up from the command line's two numbers, the settings file, then the
// steps, with the program folder as the current folder.
#include <gtest/gtest.h>

#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WholeRun, EachSampleEndsAsExpectedAndASecondRunChangesNothing) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    TempDir dir;
    MakeDirectory(dir / "Program Files/KELM 2D");
    const std::string p = dir / "Program Files/KELM 2D/";
    const SampleArguments args = LaySampleInstallation(p, scenario);
    RunLikeTheInstaller(p, args);
    ExpectSampleResult(p, scenario);

    const auto after = FolderSnapshot(p);
    RunLikeTheInstaller(p, args);
    EXPECT_TRUE(FolderSnapshot(p) == after);
  }
}

}  // namespace
