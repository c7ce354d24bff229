// A stop sweep visits only the points after which the disk may differ from
// the point before (tests/support/sweep.h). That is sound only if every
// operation it takes for one that changes nothing on the disk really changes
// nothing there: checked here call by call, against the disk itself, over
// whole runs of every sample and over restores. (On Windows a file a run
// holds open cannot be read beside it, and the stop sweeps run only here.)
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/sweep.h"
#include "tests/support/temp_dir.h"

namespace {

// Records `work` with the disk's state before every call; "" when every
// call taken to change nothing left the disk below `folder` as it found it.
std::string CallsThatChangedTheDiskUnannounced(const std::string& folder, const std::function<void()>& work) {
  std::vector<std::map<std::string, EntryState>> states;
  std::vector<FaultFileOps::Call> calls;
  {
    FaultFileOps counter;
    counter.fastDisk = true;
    counter.beforeEachCall = [&](const FaultFileOps::Call& call) {
      states.push_back(FolderStates(folder));
      calls.push_back(call);
    };
    work();
  }
  states.push_back(FolderStates(folder));
  std::string found;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].changesDisk) continue;
    const std::string differences = StateDifferences(states[i], states[i + 1]);
    if (!differences.empty())
      found += "call " + std::to_string(i + 1) + " " + calls[i].operation + ": " + differences + "\n";
  }
  if (calls.empty()) found = "no calls recorded";
  return found;
}

TEST(SweepGrouping, CallsTakenToChangeNothingLeaveTheDiskAsItWas) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    TempDir dir;
    const std::string p = dir / "KELM 2D/";
    const SampleArguments args = LayFreshSampleInstallation(p, scenario);
    EXPECT_EQ(CallsThatChangedTheDiskUnannounced(dir.path(), [&] { RunLikeTheInstaller(p, args); }), "");
    EXPECT_EQ(CallsThatChangedTheDiskUnannounced(dir.path(), [&] {
                RunRestoreTool({"kelmdbrestore", "restore"}, p, [](const std::string&) {});
              }),
              "");
  }
  TempDir dir;
  const RestoreSite site(dir.path());
  LayEveryKindOfChange(site);
  RunEveryKindOfChange(site);
  EXPECT_EQ(CallsThatChangedTheDiskUnannounced(dir.path(), [&] { site.Tool({"restore"}); }), "");
}

}  // namespace
