// A restore killed at any operation, as a killed process or a power cut
// would stop it: each file is as it was at some point of the run, and the
// next restore puts every one back exactly and leaves no temporary file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/posix/stopped_at.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/restore_fixture.h"

namespace {

TEST(RestoreCrashes, ARestoreKilledAnywhereIsFinishedByTheNext) {
  TempDir dir;
  long count = 0;
  {
    const RestoreSite s(dir / "count/");
    LayEveryKindOfChange(s);
    RunEveryKindOfChange(s);
    FaultFileOps counter;
    counter.fastDisk = true;
    EXPECT_EQ(s.Tool({"restore"}), 0);
    count = counter.calls();
  }
  for (long k = 1; k <= count; ++k) {
    SCOPED_TRACE("killed at operation " + std::to_string(k));
    const RestoreSite s(dir / ("k" + std::to_string(k) + "/"));
    LayEveryKindOfChange(s);
    const auto pre = s.States();
    RunEveryKindOfChange(s);
    const RunHashes seen = HashesThroughTheRun(s);
    ASSERT_TRUE(StoppedAt(k, [&] { s.Tool({"restore"}); }));
    EXPECT_EQ(FilesNotAsInTheRun(s, seen), "");
    const int next = s.Tool({"restore"});
    EXPECT_TRUE(next == 0 || next == 2) << next;
    EXPECT_EQ(StateDifferences(pre, s.States()), "");
    EXPECT_EQ(TempFilesIn(s.data()), "");
    if (HasFailure()) return;
  }
  std::printf("[ crashes  ] restore killed at each of %ld operations\n", count);
}

}  // namespace
