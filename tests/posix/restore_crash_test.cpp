// A restore killed at any operation, as a killed process or a power cut
// would stop it: each file is as it was at some point of the run, and the
// next restore puts every one back exactly and leaves no temporary file.
#include <gtest/gtest.h>

#include <string>

#include "tests/posix/stopped_at.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sweep.h"

namespace {

TEST(RestoreCrashes, ARestoreKilledAnywhereIsFinishedByTheNext) {
  TempDir dir;
  // The run is made once; what it left is copied back for each point.
  const RestoreSite s(dir / "site/");
  LayEveryKindOfChange(s);
  const auto pre = s.States();
  RunEveryKindOfChange(s);
  const RunHashes seen = HashesThroughTheRun(s);
  MakeDirectory(dir / "after-run/");
  RefillFolder(s.root, dir / "after-run/");
  const auto record = RecordOperations([&] { EXPECT_EQ(s.Tool({"restore"}), 0); });
  RunSweep("restore of every kind of change, stopped", SweepKind::kStop, record, [&](long k) {
    RefillFolder(dir / "after-run/", s.root);
    ASSERT_TRUE(StoppedAt(k, [&] { s.Tool({"restore"}); }));
    EXPECT_EQ(FilesNotAsInTheRun(s, seen), "");
    int next = 0;
    OnAFastDisk([&] { next = s.Tool({"restore"}); });
    EXPECT_TRUE(next == 0 || next == 2) << next;
    EXPECT_EQ(StateDifferences(pre, s.States()), "");
    EXPECT_EQ(TempFilesIn(s.data()), "");
  });
}

}  // namespace
