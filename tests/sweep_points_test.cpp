// The sweep driver's choice of points. A stop sweep visits only the points
// after which the disk may differ from the point before; that is sound only
// if every operation it takes for one that changes nothing on the disk
// really changes nothing there. Checked here call by call, against the disk
// itself, over whole runs of every sample and over restores.
#include "tests/support/sweep.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/restore_tool.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<FaultFileOps::Call> Record(const std::string& changes) {
  std::vector<FaultFileOps::Call> record;
  for (char c : changes) record.push_back({c == 'w' ? "WriteFile" : "ReadFile", {}, c == 'w'});
  return record;
}

TEST(SweepPoints, AStopSweepVisitsEachDiskStateOnceAndAFailSweepEveryOperation) {
  struct Case {
    const char* record;  // 'w' changes the disk, 'r' does not
    std::vector<long> stops;
  };
  const Case cases[] = {
      {"r", {1}},
      {"w", {1}},
      {"rr", {1, 2}},
      {"rwrrwr", {1, 3, 6}},
      {"wwr", {1, 2, 3}},
      {"rrrr", {1, 4}},
  };
  SweepSelection every;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(SweepPoints(Record(c.record), SweepKind::kStop, every), c.stops);
    std::vector<long> all;
    for (long k = 1; k <= static_cast<long>(std::string(c.record).size()); ++k) all.push_back(k);
    EXPECT_EQ(SweepPoints(Record(c.record), SweepKind::kFail, every), all);
  }
}

TEST(SweepPoints, TheSampleKeepsTheEndsAndTheSharesCoverItOnce) {
  const auto record = Record(std::string(100, 'w'));
  SweepSelection sample;
  sample.every = false;
  sample.sampleStep = 16;
  const std::vector<long> want = {1, 17, 33, 49, 65, 81, 97, 100};
  EXPECT_EQ(SweepPoints(record, SweepKind::kFail, sample), want);
  for (SweepKind kind : {SweepKind::kStop, SweepKind::kFail}) {
    for (bool every : {true, false}) {
      SweepSelection whole;
      whole.every = every;
      const std::vector<long> all = SweepPoints(record, kind, whole);
      std::multiset<long> fromShares;
      for (int i = 0; i < 3; ++i) {
        SweepSelection share = whole;
        share.shard = i;
        share.shards = 3;
        for (long k : SweepPoints(record, kind, share)) fromShares.insert(k);
      }
      EXPECT_EQ(fromShares, std::multiset<long>(all.begin(), all.end()));
    }
  }
}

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

TEST(SweepPoints, CallsTakenToChangeNothingLeaveTheDiskAsItWas) {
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
