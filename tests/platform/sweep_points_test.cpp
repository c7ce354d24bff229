// The sweep driver's choice of points: a stop sweep visits each disk state
// once, a fail sweep every operation; the sample keeps the ends, and the
// shares cover the points once. (tests/posix/sweep_grouping_test.cpp checks
// the grouping by disk state against the disk itself.)
#include "tests/support/sweep.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

}  // namespace
