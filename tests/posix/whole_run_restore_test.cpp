// Whole runs over the samples put back by `kelmdbrestore restore`: a run
// stopped dead at any operation (a forked child exits there), then restored;
// and a whole run whose restore is stopped at any operation, then restored
// again. After either, every file outside the staging folders is byte-,
// flag- and time-exact as before the run, and the same folders are there.
// The log, the runs folder and temporary files are left out.
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "app/restore_tool.h"
#include "platform/temp_names.h"
#include "tests/posix/stopped_at.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

using States = std::map<std::string, EntryState>;

// What a restore must give back: the installation less the run's records,
// the staging folders (shipped files are not put back), temporary files and
// the folders' own times.
States UsersStates(const std::string& p) {
  States states = WithoutRunRecords(FolderStates(p));
  for (auto it = states.begin(); it != states.end();) {
    const std::string key = GenericPath(it->first, true);
    const std::string name = key.substr(key.rfind('/') + 1);
    const bool staging = key.rfind("temp_databases", 0) == 0 || key.rfind("temp_rlists", 0) == 0 ||
                         key.rfind("temp_lclists", 0) == 0;
    if (staging || plat::IsTempName(name)) {
      it = states.erase(it);
      continue;
    }
    if (it->second.folder) it->second.writeTime = 0;
    ++it;
  }
  return states;
}

int Restore(const std::string& p) {
  return RunRestoreTool({"kelmdbrestore", "restore"}, p, [](const std::string&) {});
}

class WholeRunRestore : public ::testing::Test {
 protected:
  std::string Lay(SampleScenario scenario) {
    const std::string p = dir_ / "KELM 2D/";
    args_ = LayFreshSampleInstallation(p, scenario);
    return p;
  }

  // The file operations a call of `work` makes over a fresh sample, after
  // `first`.
  long Count(SampleScenario scenario, const std::function<void(const std::string&)>& first,
             const std::function<void(const std::string&)>& work) {
    const std::string p = Lay(scenario);
    first(p);
    FaultFileOps counter;
    counter.fastDisk = true;
    work(p);
    return counter.calls();
  }

  TempDir dir_;
  SampleArguments args_{};
};

TEST_F(WholeRunRestore, ARunStoppedAnywhereIsPutBackByARestore) {
  long runs = 0;
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const auto run = [&](const std::string& p) { RunLikeTheInstaller(p, args_); };
    const long count = Count(scenario, [](const std::string&) {}, run);
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE("run stopped at operation " + std::to_string(k));
      const std::string p = Lay(scenario);
      const States before = UsersStates(p);
      ASSERT_TRUE(StoppedAt(k, [&] { run(p); }));
      // Nothing to restore when the run stopped before its first change.
      const int restored = Restore(p);
      EXPECT_TRUE(restored == kToolDone || restored == kToolNothing) << restored;
      EXPECT_EQ(StateDifferences(before, UsersStates(p)), "");
      ++runs;
      if (HasFailure()) return;
    }
    std::printf("[ restore  ] %s: run stopped at each of %ld operations, then restored\n", ScenarioName(scenario),
                count);
  }
  std::printf("[ restore  ] %ld runs checked\n", runs);
}

TEST_F(WholeRunRestore, ARestoreStoppedAnywhereIsFinishedByTheNext) {
  long runs = 0;
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const auto run = [&](const std::string& p) { RunLikeTheInstaller(p, args_); };
    const long count = Count(scenario, run, [](const std::string& p) { Restore(p); });
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE("restore stopped at operation " + std::to_string(k));
      const std::string p = Lay(scenario);
      const States before = UsersStates(p);
      run(p);
      ASSERT_TRUE(StoppedAt(k, [&] { Restore(p); }));
      const int again = Restore(p);
      EXPECT_TRUE(again == kToolDone || again == kToolNothing) << again;
      EXPECT_EQ(StateDifferences(before, UsersStates(p)), "");
      ++runs;
      if (HasFailure()) return;
    }
    std::printf("[ restore  ] %s: restore stopped at each of %ld operations, then run again\n",
                ScenarioName(scenario), count);
  }
  std::printf("[ restore  ] %ld restores checked\n", runs);
}

}  // namespace
