// A restore killed at any operation, as a killed process or a power cut
// would stop it: each file is as it was at some point of the run, and the
// next restore puts every one back exactly and leaves no temporary file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/posix/stopped_at.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/pre_run_content.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sweep.h"

namespace {

TEST(RestoreCrashes, ARestoreKilledAnywhereIsFinishedByTheNext) {
  TempDir dir;
  // The run is made once; what it left is copied back for each point.
  const RestoreSite s(dir / "site/");
  std::map<std::string, EntryState> pre;
  const RunHashes seen = MakeEveryKindOfChangeOnce(s, dir / "after-run/", &pre);
  const auto record = RecordOperations([&] { EXPECT_EQ(s.Tool({"restore"}), 0); });
  RunSweep("restore of every kind of change, stopped", SweepKind::kStop, record, [&](long k) {
    RefillFolder(dir / "after-run/", s.root);
    ASSERT_TRUE(StoppedAt(k, [&] { s.Tool({"restore"}); }));
    EXPECT_EQ(FilesNotAsInTheRun(s, seen), "");
    int next = 0;
    std::string said;
    OnAFastDisk([&] { next = s.Tool({"restore"}, &said); });
    EXPECT_TRUE(next == 0 || next == 2) << next;
    if (next == 2) s.Tool({"show"}, &said);  // the stopped one had ended: show names what it kept
    EXPECT_EQ(PreRunContentNotNamed(s.prog(), {said}), "");
    EXPECT_EQ(StateDifferences(pre, s.States()), "");
    EXPECT_EQ(TempFilesIn(s.data()), "");
  });
}

}  // namespace
