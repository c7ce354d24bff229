// What the steps say they did: one row for each kind of outcome, each from a
// small installation, and the record of a whole run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/run_log.h"
#include "convert/run_sequence.h"
#include "databases/install_databases.h"
#include "databases/shape_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"
#include "install/replace.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// Text for the failure messages. Events and reasons print as their enum numbers, so read them
// against the enum declarations. `check`, `detailPath` and `note` run together inside the brackets
// with no separator. A run with no outcomes gives an empty string.
std::string Describe(const Outcomes& outcomes) {
  std::string out;
  for (const FileOutcome& o : outcomes) {
    out += "  event " + std::to_string(static_cast<int>(o.event)) + " reason " +
           std::to_string(static_cast<int>(o.reason)) + " " + o.path + " <- " + o.other + " [" + o.check + o.detailPath + o.note +
           "] error " + std::to_string(o.error.code) + "\n";
  }
  return out;
}

// One expected outcome and the run that should produce it. Other outcomes of the same run are
// ignored, so several rows can share a set-up and each look for a different part of what the step
// reports.
struct Row {
  const char* what;
  // Lays out the folder `f` and runs the step; gives its outcomes.
  std::function<InstallReport(SampleProgramFolder& f)> run;
  // These four fields have to match within one and the same outcome; an event from one and a
  // reason from another do not add up to a pass.
  Event event;
  Reason reason;
  // Only the ending is compared, because the front of the path belongs to the sample folder made
  // for that row.
  const char* pathEnd;   // how the outcome's path ends
  const char* otherEnd;  // how its `other` ends
};

// The shipped and the user's database of a merge: one record each of their
// own, and one name they share.
const ShapeRows kShippedRows = {{"W10X12", 1, 0}, {"SHARED", 2, 0}, {"W14X22", 3, 1.1}};
// "shared" here and "SHARED" in the shipped rows differ in case and in number (10 against 2), yet
// a merge takes them for one name. Only MINE is the user's alone.
const ShapeRows kUserRows = {{"shared", 10, 0}, {"MINE", 11, 0}};

TEST(RunRecord, EachKindOfOutcome) {
  // Stages wood32.fil and, when `user` is not null, puts a user's copy beside it. A null `user`
  // means the user has no such file, and `userTime` is then unused. The times matter only against
  // each other: 200 is newer than 100.
  const auto wood = [](SampleProgramFolder& f, const std::string& staged, long long stagedTime,
                       const std::string* user, long long userTime) {
    WriteBytes(f.Staged("wood32.fil"), staged);
    SetWriteTime(f.Staged("wood32.fil"), stagedTime);
    if (user) {
      WriteBytes(f.Wood("wood32.fil"), *user);
      SetWriteTime(f.Wood("wood32.fil"), userTime);
    }
  };
  // The row lambdas capture these by reference, so they have to outlive `rows`. `same` must stay
  // byte for byte equal to the text the rows stage, or the "identical" row turns into a
  // replacement.
  const std::string old = "the user's wood", same = "shipped wood";
  const Row rows[] = {
      {"installed where the user had none",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kInstalled, Reason::kNone, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"replaced: newer and different",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, &old, 100);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kReplaced, Reason::kNone, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"backed up before it is replaced",
       [&](SampleProgramFolder& f) {
         // The set-up of the row before, but looking for the backup that goes with the
         // replacement: `path` is the user's file and `other` the .BAK made from it.
         wood(f, "shipped wood", 200, &old, 100);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kBackedUp, Reason::kNone, "wood/wood32.fil", "wood/wood32.BAK"},
      {"the staged file removed once dealt with",
       [&](SampleProgramFolder& f) {
         // The same replacement a third time, now for the staged copy's removal. The file that
         // went is found in `other`.
         wood(f, "shipped wood", 200, &old, 100);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kRemoved, Reason::kNone, "", "temp_databases/wood32.fil"},
      {"kept: identical",
       [&](SampleProgramFolder& f) {
         // The staged file is newer here (200 against 100), so by time alone it would replace the
         // user's. Equal bytes decide first, and the reason is kIdentical.
         wood(f, "shipped wood", 200, &same, 100);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kKept, Reason::kIdentical, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"kept: not newer",
       [&](SampleProgramFolder& f) {
         // The times are turned round, 100 staged against 200 for the user's. The bytes differ, so
         // that the reason can only be the age and not kIdentical.
         wood(f, "shipped wood", 100, &old, 200);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kKept, Reason::kNotNewer, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"merged",
       [&](SampleProgramFolder& f) {
         WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(kShippedRows));
         WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
         return Alone(InstallDatabases, f.context());
       },
       Event::kMerged, Reason::kNone, "gen_db32.fil", "temp_databases/gen_db32.fil"},
      {"skipped: malformed, with the check that failed",
       [&](SampleProgramFolder& f) {
         // The leading 120 is the record count written into the file, which holds only the three
         // shipped rows. A bad shipped file is skipped, whereas a bad user's file, in a later row,
         // makes the shipped one wait.
         WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(120, kShippedRows));
         WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
         return Alone(InstallDatabases, f.context());
       },
       Event::kSkipped, Reason::kShippedMalformed, "gen_db32.fil", "temp_databases/gen_db32.fil"},
      {"waits: locked after the retries",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         // The fault works by being in scope and is not passed to the step. It must therefore be
         // declared before the step runs and live until the step has returned.
         FaultFileOps faults;
         // Failing from the first call onwards makes the retries fail as well. With kOnce a retry
         // could succeed and the file would be installed.
         faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_SHARING_VIOLATION);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kLocked, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"waits: the user's file is unreadable",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, &old, 100);
         FaultFileOps faults;
         // The user's file exists but its attributes cannot be read. That must not pass for "no
         // such file", which would lead to an install over it.
         faults.FailOn("GetFileAttributesExA", "wood/wood32.fil", FaultFileOps::Mode::kOnce, plat::ERROR_ACCESS_DENIED);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kUnreadable, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"waits: path too long",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         // Calls the replacement directly with a target folder name of 990 letters. That folder is
         // not created, so the length has to be noticed before the missing folder for the reason
         // to be kPathTooLong.
         return ReplaceIfNewer(UnjournaledFiles(), StagingOf(f.context()), f.context().stagingDir(), "wood32", f.Wood(std::string(990, 'w') + "/"));
       },
       Event::kWaits, Reason::kPathTooLong, "wood32.fil", "temp_databases/wood32.fil"},
      {"waits: the copy failed, with its error",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         FaultFileOps faults;
         // The fault sits on the temporary file's name because the copy is written there first and
         // moved into place afterwards. A fault on wood32.fil itself would not meet this write.
         faults.FailOn("WriteFile", TempFileFor("wood/wood32.fil"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kCopyFailed, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"waits: no backup",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, &old, 100);
         FaultFileOps faults;
         // Only the write of the backup's temporary file fails; the copy of the new file is left
         // free to work. The step still has to wait, since the user's file may not be replaced
         // without a backup.
         faults.FailOn("WriteFile", TempFileFor("wood/wood32.BAK"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kNoBackup, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"created: a list folder",
       [&](SampleProgramFolder& f) {
         MakeDirectory(f.Program("temp_rlists"));
         WriteBytes(f.Program("temp_rlists/beams.asc"), "beams");
         // Points the list folder at a place that does not exist yet, so that the step has to
         // create it before it can install beams.asc.
         f.context().redesignListDir = f.Program("lists\\");
         return Alone(InstallRedesignLists, f.context());
       },
       Event::kCreated, Reason::kNone, "lists", ""},
      {"kept: a region default file of the user's",
       [&](SampleProgramFolder& f) {
         MakeDirectory(f.Program("kelm__region_defaults/UNITED_STATES"));
         WriteBytes(f.Program("kelm__region_defaults/UNITED_STATES/steel_2d.def"), "shipped");
         // The user's file differs from the shipped one and is still kept. No write times are set,
         // as the reason expected is ownership and not age.
         WriteBytes(f.Program("steel_2d.def"), "the user's");
         return InstallRegionDefaults(f.context(), UnjournaledFiles());
       },
       Event::kKept, Reason::kUsersOwn, "steel_2d.def", "steel_2d.def"},
      {"waits: a region default file whose copy fails, in its region folder",
       [&](SampleProgramFolder& f) {
         MakeDirectory(f.Program("kelm__region_defaults/UNITED_STATES"));
         WriteBytes(f.Program("kelm__region_defaults/UNITED_STATES/steel_2d.def"), "shipped");
         FaultFileOps faults;
         // The same failing call as in the "locked" row but with a full disk as its error, and the
         // reason becomes kCopyFailed. The error code, not the operation, tells the two apart.
         faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_DISK_FULL);
         return InstallRegionDefaults(f.context(), UnjournaledFiles());
       },
       Event::kWaits, Reason::kCopyFailed, "steel_2d.def", "UNITED_STATES/steel_2d.def"},
      {"skipped: a file that was to go could not be deleted",
       [&](SampleProgramFolder& f) {
         WriteBytes(f.Staged("AISCDB32_Reference.FIL"), "not needed");
         FaultFileOps faults;
         faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_WRITE_PROTECT);
         // Runs the clean-up on its own, so the names the earlier steps would have dealt with are
         // handed in here; only the database names are filled in.
         return RemoveStagingFolder(f.context(), UnjournaledFiles(), StagingOf(f.context()), StagedNames{StagedDatabaseNames(), {}, {}});
       },
       Event::kSkipped, Reason::kRemoveFailed, "", "AISCDB32_Reference.FIL"},
      {"made normal: a read-only user's database, nothing staged",
       [&](SampleProgramFolder& f) {
         WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
         // Nothing is staged, so no merge can be the cause of the outcome: the step clears the
         // read-only attribute of the user's database by itself.
         SetReadOnly(f.Db("gen_db32.fil"), true);
         return Alone(InstallDatabases, f.context());
       },
       Event::kMadeNormal, Reason::kNone, "gen_db32.fil", ""},
      {"waits: the user's file is a folder",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         // The null user above leaves the name free, so that a folder can take it.
         MakeDirectory(f.Wood("wood32.fil"));
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kIsFolder, "wood/wood32.fil", "temp_databases/wood32.fil"},
      {"waits: the user's database is malformed",
       [&](SampleProgramFolder& f) {
         WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(kShippedRows));
         // The wrong count is now in the user's file. The shipped file is sound and waits in
         // staging, where a malformed shipped one would be skipped.
         WriteBytes(f.Db("gen_db32.fil"), ShapeFile(120, kUserRows));
         return Alone(InstallDatabases, f.context());
       },
       Event::kWaits, Reason::kMalformed, "gen_db32.fil", "temp_databases/gen_db32.fil"},
      {"waits: the user's folder is missing",
       [&](SampleProgramFolder& f) {
         wood(f, "shipped wood", 200, nullptr, 0);
         // Changed before the step runs, as the step takes its target from the context. Unlike the
         // list folder, a missing wood folder is not created; the file waits.
         f.context().woodDbDir = f.Program("nowhere\\");
         return Alone(InstallWoodDatabases, f.context());
       },
       Event::kWaits, Reason::kFolderMissing, "nowhere/wood32.fil", "temp_databases/wood32.fil"},
      {"merged: the legacy records, into the user's new aiscdb32.fil",
       [&](SampleProgramFolder& f) {
         WriteBytes(f.Staged("aiscdb32.fil"), ShapeFile(kShippedRows));
         // The user has no aiscdb32.fil in the database folder, only the legacy database. The
         // outcome's `path` is therefore the new file and its `other` the legacy one the records
         // came from.
         WriteBytes(f.context().legacyShapeDbPath, ShapeFile(kUserRows));
         return Alone(InstallDatabases, f.context());
       },
       Event::kMerged, Reason::kNone, "db/aiscdb32.fil", "kelmdb32.fil"},
      {"left: a sub-folder of the staging folder",
       [&](SampleProgramFolder& f) {
         // A folder is not one of the names handed to the clean-up, so it stays and is reported as
         // kNotTaken.
         MakeDirectory(f.Staged("extra"));
         return RemoveStagingFolder(f.context(), UnjournaledFiles(), StagingOf(f.context()), StagedNames{StagedDatabaseNames(), {}, {}});
       },
       Event::kLeft, Reason::kNotTaken, "", "temp_databases/extra"},
      {"removed: a stale temporary file",
       [&](SampleProgramFolder& f) {
         // The name has the form of a temporary file left by a broken-off copy of gen_db32.fil:
         // the prefix, the target's name, then a number.
         WriteBytes(f.Db("~kelmtmp.gen_db32.fil.1"), "half");
         return RemoveStaleTempFiles(f.context(), UnjournaledFiles());
       },
       Event::kRemoved, Reason::kNone, "~kelmtmp.gen_db32.fil.1", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new folder for each row, so files, attributes and changed context paths do not reach the
    // next one.
    SampleProgramFolder f;
    const Outcomes outcomes = row.run(f).outcomes;
    bool found = false;
    for (const FileOutcome& o : outcomes) {
      found = found || (o.event == row.event && o.reason == row.reason && PathEndsWith(o.path, row.pathEnd) &&
                        PathEndsWith(o.other, row.otherEnd));
    }
    EXPECT_TRUE(found) << "outcomes:\n" << Describe(outcomes);
  }
}

// Traced through the two tables: the shipped file has 3 records, MINE is carried over from the
// user's, and the user's "shared" gives way to the shipped SHARED. Only the carried record is
// named; the superseded one is just counted.
TEST(RunRecord, AMergeCountsItsRecordsAndNamesThoseCarriedOver) {
  SampleProgramFolder f;
  WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(kShippedRows));
  WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
  const Outcomes outcomes = MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), f.Staged("gen_db32.fil"), "gen_db32.fil").outcomes;
  const FileOutcome* merged = nullptr;
  // Keeps the last merged outcome. The pointer refers into `outcomes`, which must stay unchanged
  // while it is used.
  for (const FileOutcome& o : outcomes) merged = o.event == Event::kMerged ? &o : merged;
  // Has to be an ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(merged, nullptr) << Describe(outcomes);
  EXPECT_EQ(merged->counts.shipped, 3);
  EXPECT_EQ(merged->counts.carried, 1);
  EXPECT_EQ(merged->counts.superseded, 1);
  EXPECT_EQ(merged->carriedNames, std::vector<std::string>{"MINE"});
}

// A merge that carries more records than its outcome names: the log names
// the first of them and counts the rest.
TEST(RunRecord, TheLogCountsTheCarriedRecordsItDoesNotName) {
  SampleProgramFolder f;
  ShapeRows users;
  // U1 to U25 share no name with the shipped rows, so all 25 are carried over.
  for (int i = 1; i <= 25; ++i) users.push_back({"U" + std::to_string(i), i, 0});
  WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(kShippedRows));
  WriteBytes(f.Db("gen_db32.fil"), ShapeFile(users));
  RunLogBlock block;
  // Builds the record of a one-step run by hand, so that the log can be written from a single
  // merge without the other steps.
  block.record.steps.push_back(
      {"InstallDatabases",
       MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), f.Staged("gen_db32.fil"), "gen_db32.fil").outcomes,
       {}});
  std::string carried;
  for (const std::string& line : RunLogLines(block)) {
    LogLine parsed;
    // Lines that do not parse or tell of other events are passed over. If no merged line turns up,
    // `carried` stays empty and the comparison below fails.
    if (ParseLogLine(line, &parsed) && parsed.event == "merged") carried = parsed.Field("carried_names");
  }
  std::string twenty;
  // Gives "U1, U2, ..., U20"; the other 25 - 20 = 5 are the "5 more". The names stand in the order
  // of the user's file; sorted as text, U10 would follow U1.
  for (int i = 1; i <= 20; ++i) twenty += (i > 1 ? ", U" : "U") + std::to_string(i);
  EXPECT_EQ(carried, twenty + " and 5 more");
}

TEST(RunRecord, TheCheckThatFailedIsNamed) {
  SampleProgramFolder f;
  WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(120, {{"A", 1, 0}, {"B", 2, 0}}));
  WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
  const Outcomes outcomes = MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), f.Staged("gen_db32.fil"), "gen_db32.fil").outcomes;
  // Guards the index below, and also holds that a malformed shipped file ends the merge with this
  // one outcome and nothing further.
  ASSERT_EQ(outcomes.size(), 1u) << Describe(outcomes);
  EXPECT_EQ(outcomes[0].check, "count 120 but the file holds 2 records");
}

// Nothing is staged by the test, so this also holds that a step with no work still leaves its
// record.
TEST(RunRecord, AWholeRunNamesEveryStepInOrder) {
  SampleProgramFolder f;
  const RunRecord record = RunInstallSteps(f.context(), UnjournaledFiles());
  std::vector<std::string> names;
  for (const StepRecord& step : record.steps) names.push_back(step.name);
  // The whole list is compared, so a step added, dropped or moved fails here. RemoveStagingFolder
  // must come after the database, library and wood steps, which still need their staged files and
  // decide which of them wait.
  EXPECT_EQ(names, (std::vector<std::string>{"RemoveStaleTempFiles", "InstallDatabases", "MergeMovingLoadLibrary",
                                             "MergeSpectraLibrary", "InstallWoodDatabases", "RemoveStagingFolder",
                                             "InstallRedesignLists", "InstallLoadCombinationLists",
                                             "InstallRegionDefaults"}));
}

// A staged file that an earlier step could not install because an operation
// failed stays in the staging folder for the next run; a malformed one goes.
TEST(RunRecord, TheCleanUpKeepsWhatAStepCouldNotInstall) {
  SampleProgramFolder f;
  WriteBytes(f.Staged("wood32.fil"), "shipped wood");
  WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(120, kShippedRows));
  WriteBytes(f.Db("gen_db32.fil"), ShapeFile(kUserRows));
  {
    // The inner block ends the fault before the second run, which has to find the moves working
    // again.
    FaultFileOps faults;
    faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_SHARING_VIOLATION);
    RunInstallSteps(f.context(), UnjournaledFiles());
  }
  // Both files were staged and only the locked one is left. gen_db32.fil is gone because another
  // run could not make its wrong count right.
  EXPECT_EQ(ListFolder(f.Staged("")), "wood32.fil");
  // The second run stages nothing new: it installs the file the first one left, and with nothing
  // waiting any more the staging folder itself goes.
  RunInstallSteps(f.context(), UnjournaledFiles());
  EXPECT_EQ(ReadBytes(f.Wood("wood32.fil")), "shipped wood");
  EXPECT_FALSE(PathExists(f.Staged("")));
}

}  // namespace
