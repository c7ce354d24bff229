// Whole runs over the samples put back by `kelmdbrestore restore`: a run
// stopped dead at any operation (a forked child exits there), then restored;
// and a whole run whose restore is stopped at any operation, then restored
// again. After either, every file, the staged files the run took from the
// staging folders included, is byte-, flag- and time-exact as before the
// run, and the same folders are there.
// After either, too, every entry's pre-run content is at its path or in a
// file the restore's lines name. The sample as laid out, and as a clean run
// leaves it, are kept as
// templates and copied into the same program folder for each point.
// The log, the runs folder and temporary files are left out.
#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "restoretool/restore_tool.h"
#include "platform/temp_names.h"
#include "tests/posix/stopped_at.h"
#include "tests/support/sweep.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/hand_run.h"
#include "tests/support/paths.h"
#include "tests/support/pre_run_content.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

using States = std::map<std::string, EntryState>;

// What a restore must give back: the installation, its staging folders and
// the shipped files in them included, less the run's records, temporary
// files and the folders' own times.
States UsersStates(const std::string& p) {
  States states = WithoutRunRecords(FolderStates(p));
  for (auto it = states.begin(); it != states.end();) {
    const std::string key = GenericPath(it->first, true);
    const std::string name = key.substr(key.rfind('/') + 1);
    if (plat::IsTempName(name)) {
      it = states.erase(it);
      continue;
    }
    if (it->second.folder) it->second.writeTime = 0;
    ++it;
  }
  return states;
}

// A restore; `said` (when given) gets what it printed, a line each.
int Restore(const std::string& p, std::string* said = nullptr) {
  return RunRestoreTool({"kelmdbrestore", "restore"}, p, [&](const std::string& line) {
    if (said) *said += line + "\n";
  });
}

// The restore that checks a point, on a fast disk (see OnAFastDisk).
int RestoreOnAFastDisk(const std::string& p, std::string* said) {
  int code = 0;
  OnAFastDisk([&] { code = Restore(p, said); });
  return code;
}

// What `kelmdbrestore show` says of the newest run, for a restore that
// found nothing left to do: its lines name what the restore kept or left.
std::string Shown(const std::string& p) {
  std::string said;
  RunRestoreTool({"kelmdbrestore", "show"}, p, [&](const std::string& line) { said += line + "\n"; });
  return said;
}

class WholeRunRestore : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_ / "KELM 2D/"; }
  std::string Laid() const { return dir_ / "laid/"; }
  std::string AfterTheRun() const { return dir_ / "run/"; }

  // Lays the sample out once and keeps it, and what a clean run over it
  // leaves, as templates copied for each point; gives the users' states as
  // laid.
  States Prepare(SampleScenario scenario) {
    args_ = LayFreshSampleInstallation(Folder(), scenario);
    const States before = UsersStates(Folder());
    for (const std::string& t : {Laid(), AfterTheRun()}) {
      RemoveTree(t);
      MakeDirectory(t);
    }
    RefillFolder(Folder(), Laid());
    Run(Folder());
    RefillFolder(Folder(), AfterTheRun());
    return before;
  }

  void Run(const std::string& p) { RunLikeTheInstaller(p, args_); }

  TempDir dir_;
  SampleArguments args_{};
};

TEST_F(WholeRunRestore, ARunStoppedAnywhereIsPutBackByARestore) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const States before = Prepare(scenario);
    const std::string p = Folder();
    RefillFolder(Laid(), p);
    const auto record = RecordOperations([&] { Run(p); });
    RunSweep(std::string("whole run, ") + ScenarioName(scenario) + ", stopped, then restored", SweepKind::kStop,
             record, [&](long k) {
               RefillFolder(Laid(), p);
               ASSERT_TRUE(StoppedAt(k, [&] { Run(p); }));
               // Nothing to restore when the run stopped before its first change.
               std::string said;
               const int restored = RestoreOnAFastDisk(p, &said);
               EXPECT_TRUE(restored == kToolDone || restored == kToolNothing) << restored;
               EXPECT_EQ(StateDifferences(before, UsersStates(p)), "");
               EXPECT_EQ(PreRunContentNotNamed(p, {said}), "");
             });
    if (HasFailure()) return;
  }
}

TEST_F(WholeRunRestore, ARestoreStoppedAnywhereIsFinishedByTheNext) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const States before = Prepare(scenario);
    const std::string p = Folder();
    RefillFolder(AfterTheRun(), p);
    RecordFoldersAsTheyAreNow(p);
    const auto record = RecordOperations([&] { Restore(p); });
    RunSweep(std::string("restore of a whole run, ") + ScenarioName(scenario) + ", stopped, then run again",
             SweepKind::kStop, record, [&](long k) {
               RefillFolder(AfterTheRun(), p);
               RecordFoldersAsTheyAreNow(p);
               ASSERT_TRUE(StoppedAt(k, [&] { Restore(p); }));
               std::string said;
               const int again = RestoreOnAFastDisk(p, &said);
               EXPECT_TRUE(again == kToolDone || again == kToolNothing) << again;
               EXPECT_EQ(StateDifferences(before, UsersStates(p)), "");
               // The stopped restore's lines are gone with its process: the
               // next one's name what it kept or left, or, when the stopped
               // one had ended, show does.
               EXPECT_EQ(PreRunContentNotNamed(p, {again == kToolNothing ? Shown(p) : said}), "");
             });
    if (HasFailure()) return;
  }
}

}  // namespace
