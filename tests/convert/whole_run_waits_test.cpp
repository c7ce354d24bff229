// What a whole run does with a shipped file that something on the user's
// side stops: the user's file stays as it was, the shipped file waits in its
// staging folder (with what it needs), its line says why, and the end line
// says the run is incomplete. A shipped file that is malformed itself goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/entry.h"
#include "databases/shape_database.h"
#include "journal/run_store.h"
#include "record/result_record.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/library_fixture.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kNoUserFile = "";

struct Row {
  const char* what;
  SampleScenario scenario;
  std::function<void(const std::string& p)> arrange;  // p: the program folder
  const char* userFile;  // relative to p; its state before the run must stay (kNoUserFile: none)
  std::vector<const char*> staged;  // relative to p: what must still be staged after the run
  const char* event;     // the user's file's line ("" when the shipped file is named alone)
  const char* reason;
  const char* result;    // the end line's result
};

// The line of the last block that names `relative` (below `p`) in `key`.
const LogLine* LineNaming(const std::vector<LogLine>& block, const std::string& key, const std::string& p,
                          const std::string& relative) {
  const std::string want = RelativePath(relative, "");
  for (const LogLine& line : block) {
    if (line.Has(key) && RelativePath(line.Field(key), p) == want && line.event != "backed_up") return &line;
  }
  return nullptr;
}

TEST(WholeRunWaits, EachCauseOnTheUsersSideKeepsTheShippedFileStagedAndSaysWhy) {
  const Row rows[] = {
      {"the user's database is a folder", SampleScenario::kFirstInstall,
       [](const std::string& p) {
         RemoveTree(p + "gen_db32.fil");
         MakeDirectory(p + "gen_db32.fil");
       },
       kNoUserFile, {"temp_databases/gen_db32.fil"}, "waits", "is_folder", "incomplete"},
      {"the user's library is malformed", SampleScenario::kFirstInstall,
       [](const std::string& p) { WriteBytes(p + "libs/ml_lib32.fil", MovingLoadHeaderBytes(3)); },
       "libs/ml_lib32.fil", {"temp_databases/ml_lib32.fil"}, "waits", "malformed", "incomplete"},
      {"the wood folder is missing: both wood databases wait, the second too", SampleScenario::kFirstInstall,
       [](const std::string& p) {
         RemoveTree(p + "wood");
         WriteBytes(p + "temp_databases/glulam32.fil", "shipped glulam");
       },
       kNoUserFile, {"temp_databases/wood32.fil", "temp_databases/glulam32.fil"}, "waits", "folder_missing",
       "incomplete"},
      {"a waiting file named in capitals", SampleScenario::kFirstInstall,
       [](const std::string& p) {
         RemoveTree(p + "wood");
         const std::string wood = ReadBytes(p + "temp_databases/wood32.fil");
         RemoveTree(p + "temp_databases/wood32.fil");
         WriteBytes(p + "temp_databases/WOOD32.FIL", wood);
       },
       kNoUserFile, {"temp_databases/WOOD32.FIL"}, "waits", "folder_missing", "incomplete"},
      {"the user's old aiscdb32.fil is malformed: the reference waits with it", SampleScenario::kOldUserCopy,
       [](const std::string& p) { WriteBytes(p + "aiscdb32.fil", ShapeFile(9, {{"MINE", 1, 0.9}})); },
       "aiscdb32.fil", {"temp_databases/aiscdb32.fil", "temp_databases/AISCDB32_Reference.FIL"}, "waits",
       "malformed", "incomplete"},
      {"the load-combination folder cannot be made", SampleScenario::kFirstInstall,
       [](const std::string& p) { RemoveTree(p + "lists"); },
       kNoUserFile, {"temp_LClists/combos.xml", "temp_LClists/new.xml"}, "waits", "folder_missing", "incomplete"},
      {"the shipped database is malformed: it goes", SampleScenario::kFirstInstall,
       [](const std::string& p) { WriteBytes(p + "temp_databases/gen_db32.fil", ShapeFile(7, {{"X", 1, 0}})); },
       "gen_db32.fil", {}, "skipped", "shipped_malformed", "done"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const std::string p = dir / "KELM 2D/";
    MakeDirectory(p);
    const SampleArguments args = LaySampleInstallation(p, row.scenario);
    row.arrange(p);
    const std::string userBefore = *row.userFile ? ReadBytes(p + row.userFile) : "";
    std::vector<std::string> stagedBefore;
    for (const char* staged : row.staged) stagedBefore.push_back(ReadBytes(p + staged));

    RunLikeTheInstaller(p, args);

    if (*row.userFile) {
      EXPECT_TRUE(ReadBytes(p + row.userFile) == userBefore) << "the user's file changed";
    }
    for (std::size_t i = 0; i < row.staged.size(); ++i) {
      EXPECT_TRUE(PathExists(p + row.staged[i])) << row.staged[i] << " did not wait";
      EXPECT_TRUE(ReadBytes(p + row.staged[i]) == stagedBefore[i]) << row.staged[i] << " changed";
    }
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    ASSERT_EQ(RunLogProblems(log), "");
    const std::vector<LogLine> block = LastRunLogBlock(log);
    for (const char* staged : row.staged) {
      if (std::string(staged).find("Reference") != std::string::npos) continue;  // waits with aiscdb32.fil
      const LogLine* line = LineNaming(block, "shipped", p, staged);
      ASSERT_NE(line, nullptr) << "no line names " << staged;
      EXPECT_EQ(line->event, row.event);
      EXPECT_EQ(line->Field("reason"), row.reason);
      EXPECT_TRUE(line->Has("path")) << "the user's file is not named";
      // A missing folder names the setting that gave it.
      if (std::string(row.reason) == "folder_missing") {
        const bool lists = std::string(staged).find("LClists") != std::string::npos;
        EXPECT_EQ(line->Field("setting"), lists ? "LCPATH" : "WOODPATH");
      }
    }
    if (row.staged.empty() && *row.userFile) {
      const LogLine* line = LineNaming(block, "path", p, row.userFile);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->event, row.event);
      EXPECT_EQ(line->Field("reason"), row.reason);
    }
    const LogLine& end = block.back();
    EXPECT_EQ(end.Field("result"), row.result);
    if (std::string(row.result) == "incomplete") {
      EXPECT_EQ(end.Field("waiting"), std::to_string(row.staged.size() - (row.scenario == SampleScenario::kOldUserCopy)));
    }
  }
}

// A region default file is not staged: one whose copy fails stays in its
// region folder and waits, its line and its fate in the run's record say
// so, and the next run copies it.
TEST(WholeRunWaits, ARegionDefaultFileThatCannotBeCopiedWaitsInItsRegionFolder) {
  TempDir dir;
  const std::string p = dir / "KELM 2D/";
  MakeDirectory(p);
  const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
  {
    FaultFileOps faults;
    faults.FailOn("MoveFileExA", "wood_2d.def", FaultFileOps::Mode::kFromThenOn, plat::ERROR_DISK_FULL);
    RunLikeTheInstaller(p, args);
  }
  EXPECT_FALSE(PathExists(p + "wood_2d.def"));
  const std::string shipped = p + "kelm__region_defaults/UNITED_STATES/wood_2d.def";
  EXPECT_TRUE(PathExists(shipped));
  const std::string log = ReadBytes(p + "kelmdbconv.log");
  ASSERT_EQ(RunLogProblems(log), "");
  const std::vector<LogLine> block = LastRunLogBlock(log);
  const LogLine* line = LineNaming(block, "path", p, "wood_2d.def");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->event, "waits");
  EXPECT_EQ(line->Field("reason"), "copy_failed");
  EXPECT_TRUE(PathEndsWith(line->Field("shipped"), "kelm__region_defaults\\UNITED_STATES\\wood_2d.def"))
      << line->Field("shipped");
  EXPECT_EQ(block.back().Field("result"), "incomplete");
  EXPECT_EQ(block.back().Field("waiting"), "1");
  EXPECT_EQ(block.back().Field("failed"), "0");

  const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
  ASSERT_FALSE(runs.empty());
  ResultRecord record;
  std::string why;
  ASSERT_EQ(ReadResultRecord(RunsDir(p) + runs.front() + "/", 0, &record, &why), ResultRecordRead::kRead) << why;
  EXPECT_EQ(record.result.waiting, 1);
  int regionFates = 0;
  for (const RecordedFate& f : record.fates) {
    if (f.staged) continue;
    ++regionFates;
    const bool wood = PathEndsWith(f.path, "wood_2d.def");
    EXPECT_EQ(f.fate, wood ? "waits" : "not_needed") << f.path;  // the user has a steel_2d.def of his own
    EXPECT_EQ(f.reason, wood ? "copy_failed" : "") << f.path;
  }
  EXPECT_EQ(regionFates, 2);  // steel_2d.def and wood_2d.def

  RunLikeTheInstaller(p, args);
  EXPECT_EQ(ReadBytes(p + "wood_2d.def"), "US wood");
  EXPECT_EQ(LastRunLogBlock(ReadBytes(p + "kelmdbconv.log")).back().Field("result"), "done");
}

// A second run with nothing left staged finds nothing to do about the
// shipped files: no line says one was skipped or waits, and the run is done.
TEST(WholeRunWaits, ASecondRunWithNothingStagedRaisesNoAlarm) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    TempDir dir;
    const std::string p = dir / "KELM 2D/";
    MakeDirectory(p);
    const SampleArguments args = LaySampleInstallation(p, scenario);
    RemoveTree(p + "temp_rlists/readme.txt");
    RunLikeTheInstaller(p, args);
    RunLikeTheInstaller(p, args);
    const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
    for (const LogLine& line : block) {
      EXPECT_NE(line.event, "skipped") << line.Field("path");
      EXPECT_NE(line.event, "waits") << line.Field("path");
    }
    EXPECT_EQ(block.back().Field("result"), "done");
  }
}

// Something a staging folder holds that no step takes is named once per run,
// and does not make the run incomplete.
TEST(WholeRunWaits, WhatNoStepTakesIsNamedAsLeft) {
  TempDir dir;
  const std::string p = dir / "KELM 2D/";
  MakeDirectory(p);
  const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
  MakeDirectory(p + "temp_databases/extra");
  RunLikeTheInstaller(p, args);
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
  const LogLine* readme = LineNaming(block, "shipped", p, "temp_rlists/readme.txt");
  ASSERT_NE(readme, nullptr);
  EXPECT_EQ(readme->event, "left");
  const LogLine* extra = LineNaming(block, "shipped", p, "temp_databases/extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->event, "left");
  EXPECT_EQ(block.back().Field("result"), "done");
  EXPECT_TRUE(PathExists(p + "temp_rlists/readme.txt"));
}

// The installer relies on exit code 0 whatever the run met: waiting files,
// and a settings file that stops the run.
TEST(WholeRunWaits, TheExitCodeIsZeroWhateverTheRunMet) {
  TempDir dir;
  const std::string p = dir / "KELM 2D/";
  MakeDirectory(p);
  LaySampleInstallation(p, SampleScenario::kFirstInstall);
  RemoveTree(p + "wood");
  CurrentFolder here(p);  // as the installer starts it: the runs install into it
  EXPECT_EQ(RunUtility({"kelmdbconv", "0", "0"}, p, RunWithoutFrame), 0);
  EXPECT_EQ(LastRunLogBlock(ReadBytes(p + "kelmdbconv.log")).back().Field("result"), "incomplete");
  {
    FaultFileOps faults;
    faults.FailOperation("ReadFile", 1, FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
    EXPECT_EQ(RunUtility({"kelmdbconv", "0", "0"}, p, RunWithoutFrame), 0);
  }
  EXPECT_EQ(LastRunLogBlock(ReadBytes(p + "kelmdbconv.log")).back().Field("result"), "stopped");
}

}  // namespace
