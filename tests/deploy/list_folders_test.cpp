// The list folder steps and the clean-up of the database staging folder.
// Cases whose name contains ReadOnly need the system to refuse writes to
// read-only files; on Windows they run as an unprivileged user.
#include <gtest/gtest.h>

#include <string>

#include "deploy/list_folders.h"
#include "fileio/path_rules.h"
#include "install/error_reason.h"
#include "record/outcome_words.h"
#include "settings/install_context.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/folder_contents.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// A program directory "Prog" and list folders "Lists" and "LC" in a scratch
// folder, and the test's run pointing at them.
class ListFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.programDir = dir_ / "Prog\\";
    run_.redesignListDir = dir_ / "Lists\\";
    run_.lcListDir = dir_ / "LC\\";
    MakeDirectory(At("Prog"));
  }

  std::string At(const std::string& relative) const { return dir_ / relative; }
  void Put(const std::string& relative, const std::string& bytes, long long time = 100) const {
    WriteBytes(At(relative), bytes);
    SetWriteTime(At(relative), time);
  }

  TempDir dir_;
  InstallContext run_;
};

TEST_F(ListFolders, DeploysNewerListsWithBackupsAndRemovesTheEmptiedStagingFolder) {
  MakeDirectory(At("Prog/temp_rlists"));
  MakeDirectory(At("Lists"));
  Put("Prog/temp_rlists/beams.asc", "new beams", 200);  // newer and different: replaces
  Put("Lists/beams.asc", "user beams", 100);
  Put("Prog/temp_rlists/cols.asc", "old cols", 100);  // older: the user's stays
  Put("Lists/cols.asc", "user cols", 200);
  Put("Prog/temp_rlists/BRACES.ASC", "braces");  // any case of the extension; no user copy

  Alone(InstallRedesignLists, run_);

  EXPECT_EQ(FolderContents(At("Lists")),
            "BRACES.ASC=braces beams.asc=new beams beams.bak=user beams cols.asc=user cols");
  EXPECT_FALSE(PathExists(At("Prog/temp_rlists")));
}

TEST_F(ListFolders, EachStepTakesOnlyItsOwnPatternAndNonMatchingFilesKeepTheStagingFolder) {
  for (const char* folder : {"Prog/temp_rlists/", "Prog/temp_LClists/"}) {
    MakeDirectory(At(folder));
    for (const char* name : {"a.asc", "b.xml", "readme.txt"}) Put(std::string(folder) + name, name);
  }

  Alone(InstallRedesignLists, run_);
  Alone(InstallLoadCombinationLists, run_);

  EXPECT_EQ(FolderContents(At("Lists")), "a.asc=a.asc");
  EXPECT_EQ(FolderContents(At("LC")), "b.xml=b.xml");
  EXPECT_EQ(FolderContents(At("Prog/temp_rlists")), "b.xml=b.xml readme.txt=readme.txt");
  EXPECT_EQ(FolderContents(At("Prog/temp_LClists")), "a.asc=a.asc readme.txt=readme.txt");
}

TEST_F(ListFolders, MissingTargetFolderIsCreatedOneLevelDeepEvenWithoutStagingFolder) {
  run_.lcListDir = dir_ / "missing\\LC\\";

  Alone(InstallRedesignLists, run_);
  Alone(InstallLoadCombinationLists, run_);

  EXPECT_TRUE(IsDirectory(At("Lists")));
  EXPECT_FALSE(PathExists(At("missing")));  // only the last level is made
  EXPECT_EQ(ListFolder(At("Prog")), "");
}

TEST_F(ListFolders, ReadOnlyStagedAndTargetListsAreHandledLikeOthers) {
  MakeDirectory(At("Prog/temp_LClists"));
  MakeDirectory(At("LC"));
  Put("Prog/temp_LClists/new.xml", "shipped new", 200);
  Put("LC/new.xml", "user new", 100);
  Put("Prog/temp_LClists/old.xml", "shipped old", 100);
  Put("LC/old.xml", "user old", 200);
  for (const char* p : {"Prog/temp_LClists/new.xml", "LC/new.xml", "Prog/temp_LClists/old.xml", "LC/old.xml"})
    SetReadOnly(At(p), true);

  Alone(InstallLoadCombinationLists, run_);

  EXPECT_EQ(FolderContents(At("LC")), "new.bak=user new new.xml=shipped new old.xml=user old");
  EXPECT_FALSE(IsReadOnly(At("LC/new.xml")));
  EXPECT_FALSE(IsReadOnly(At("LC/old.xml")));  // kept, but made normal
  EXPECT_FALSE(PathExists(At("Prog/temp_LClists")));
}

TEST_F(ListFolders, SubFolderStaysWithItsStagingFolderAndIsNotTakenForAList) {
  MakeDirectory(At("Prog/temp_rlists/old.asc"));
  Put("Prog/temp_rlists/old.asc/inner.asc", "inner");
  Put("Prog/temp_rlists/new.asc", "new");
  MakeDirectory(At("Lists"));
  Put("Lists/old.asc", "user old", 1);

  Alone(InstallRedesignLists, run_);

  EXPECT_EQ(FolderContents(At("Lists")), "new.asc=new old.asc=user old");  // no backup either
  EXPECT_EQ(ListFolder(At("Prog/temp_rlists")), "old.asc");
  EXPECT_EQ(FolderContents(At("Prog/temp_rlists/old.asc")), "inner.asc=inner");
}

TEST_F(ListFolders, NamesThatOnlyShortNamesMatchArePassedOver) {
  MakeDirectory(At("Prog/temp_rlists"));
  Put("Prog/temp_rlists/beams.asc", "beams");
  Put("Prog/temp_rlists/beams.ascx", "not a list");
  LooseSearchOps loose;

  Alone(InstallRedesignLists, run_);

  EXPECT_EQ(FolderContents(At("Lists")), "beams.asc=beams");
  EXPECT_EQ(FolderContents(At("Prog/temp_rlists")), "beams.ascx=not a list");
}

TEST_F(ListFolders, BareDriveAndDriveFolderTargets) {
  MakeDirectory(At("drive"));
  MakeDirectory(At("Prog/temp_rlists"));
  MakeDirectory(At("Prog/temp_LClists"));
  Put("Prog/temp_rlists/beams.asc", "beams");
  Put("Prog/temp_LClists/combo.xml", "combo");
  run_.redesignListDir = "Q:\\Lists\\";
  run_.lcListDir = "Q:";
  DriveMapOps drive("Q:", At("drive"));

  Alone(InstallRedesignLists, run_);
  Alone(InstallLoadCombinationLists, run_);

  EXPECT_EQ(FolderContents(At("drive")), "combo.xml=combo");
  EXPECT_EQ(FolderContents(At("drive/Lists")), "beams.asc=beams");
  EXPECT_EQ(run_.redesignListDir, "Q:\\Lists\\");
  EXPECT_EQ(run_.lcListDir, "Q:");
  EXPECT_EQ(ListFolder(At("Prog")), "");
}

TEST_F(ListFolders, ListWhoseTargetPathIsTooLongStaysStaged) {
  MakeDirectory(At("Prog/temp_LClists"));
  Put("Prog/temp_LClists/combo.xml", "combo");
  run_.lcListDir = dir_ / (std::string(kMaxPathLength, 'x') + "\\");

  Alone(InstallLoadCombinationLists, run_);

  EXPECT_EQ(FolderContents(At("Prog/temp_LClists")), "combo.xml=combo");
  EXPECT_EQ(ListFolder(dir_.path()), "Prog");
}

// A name as long as the file system takes (255 bytes) leaves no room for
// the temporary name the backup's copy is made under: the file system
// refuses it for its length, which is no lack of disk space. The list waits
// as a path too long, and the user's copy stays.
TEST_F(ListFolders, ANameTooLongForItsBackupsCopyWaitsAsAPathTooLong) {
  const std::string name = std::string(251, 'n') + ".xml";
  MakeDirectory(At("Prog/temp_LClists"));
  MakeDirectory(At("LC"));
  Put("Prog/temp_LClists/" + name, "new combos", 200);
  Put("LC/" + name, "user combos", 100);

  const InstallReport report = Alone(InstallLoadCombinationLists, run_);

  ASSERT_EQ(report.Waiting().size(), 1u);
  bool said = false;
  for (const FileOutcome& o : report.outcomes) {
    if (o.event != Event::kWaits) continue;
    said = true;
    EXPECT_EQ(o.reason, Reason::kPathTooLong);
    EXPECT_TRUE(o.error.is(ErrorKind::kPathTooLong)) << o.error.code;
  }
  EXPECT_TRUE(said);
  EXPECT_EQ(FolderContents(At("LC")), name + "=user combos");
  EXPECT_EQ(FolderContents(At("Prog/temp_LClists")), name + "=new combos");
}

// Each error the file layer can meet, at each kind of operation, gives the
// reason docs/run-log.md's tables promise. The folder a list step makes is
// tried through the fault layer: a folder that cannot be made is
// folder_missing only where the folder above it is missing or the name is
// no folder name; otherwise the error that stopped it names the reason.
TEST_F(ListFolders, EachErrorAtEachOperationGivesTheReasonTheLogPromises) {
  struct Case {
    plat::DWORD error;
    const char *read, *write, *backup, *remove, *reference, *folder;
  } cases[] = {
      {plat::ERROR_FILE_NOT_FOUND, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_missing",
       "folder_missing"},
      {plat::ERROR_PATH_NOT_FOUND, "unreadable", "folder_missing", "no_backup", "remove_failed",
       "reference_missing", "folder_missing"},
      {plat::ERROR_INVALID_NAME, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_unreadable",
       "folder_missing"},
      {plat::ERROR_ACCESS_DENIED, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_unreadable",
       "no_rights"},
      {plat::ERROR_WRITE_PROTECT, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_unreadable",
       "no_rights"},
      {plat::ERROR_DISK_FULL, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_unreadable",
       "disk_full"},
      {plat::ERROR_HANDLE_DISK_FULL, "unreadable", "copy_failed", "no_backup", "remove_failed",
       "reference_unreadable", "disk_full"},
      {plat::ERROR_FILENAME_EXCED_RANGE, "path_too_long", "path_too_long", "path_too_long", "path_too_long",
       "reference_unreadable", "path_too_long"},
      {plat::ERROR_SHARING_VIOLATION, "locked", "locked", "locked", "locked", "locked", "folder_not_made"},
      {plat::ERROR_LOCK_VIOLATION, "locked", "locked", "locked", "locked", "locked", "folder_not_made"},
      {plat::ERROR_BAD_FILE_TYPE, "not_a_file", "not_a_file", "not_a_file", "not_a_file", "not_a_file",
       "folder_not_made"},
      {plat::ERROR_WRITE_FAULT, "unreadable", "copy_failed", "no_backup", "remove_failed", "reference_unreadable",
       "folder_not_made"},
      {plat::ERROR_ALREADY_EXISTS, "unreadable", "copy_failed", "no_backup", "remove_failed",
       "reference_unreadable", "folder_not_made"},
  };
  MakeDirectory(At("Prog/temp_rlists"));
  Put("Prog/temp_rlists/beams.asc", "beams");
  for (const Case& c : cases) {
    SCOPED_TRACE(ErrorText(ErrorFromCode(c.error)));
    const FileError error = ErrorFromCode(c.error);
    EXPECT_STREQ(ReasonWord(ReasonFor(FailedOperation::kRead, error)), c.read);
    EXPECT_STREQ(ReasonWord(ReasonFor(FailedOperation::kWrite, error)), c.write);
    EXPECT_STREQ(ReasonWord(ReasonFor(FailedOperation::kBackup, error)), c.backup);
    EXPECT_STREQ(ReasonWord(ReasonFor(FailedOperation::kRemove, error)), c.remove);
    EXPECT_STREQ(ReasonWord(ReasonFor(FailedOperation::kReference, error)), c.reference);

    InstallReport report;
    {
      FaultFileOps faults;
      faults.FailOperation("CreateDirectoryA", 1, FaultFileOps::Mode::kFromThenOn, c.error);
      report = Alone(InstallRedesignLists, run_);
    }
    EXPECT_FALSE(PathExists(At("Lists")));
    ASSERT_EQ(report.Waiting().size(), 1u);
    for (const FileOutcome& o : report.outcomes) {
      EXPECT_NE(o.event, Event::kCreated);
      if (o.event != Event::kWaits) continue;
      EXPECT_STREQ(ReasonWord(o.reason), c.folder);
      if (std::string(c.folder) != "folder_missing") {
        EXPECT_EQ(o.error.code, c.error);
      }
    }
    for (const StagedFate& f : report.fates) EXPECT_STREQ(ReasonWord(f.cause), c.folder);
  }
}

// The database staging folder.
using StagingCleanUp = ListFolders;

// The names the steps before it take from the folder.
const StagedNames kTaken{{"gen_db32.fil", "AISCDB32_Reference.FIL", "noext", "a.fil", "b.fil", "c.fil"}, {}, {}};

TEST_F(StagingCleanUp, DeletesEveryShippedFileReadOnlyOnesIncludedAndTheFolder) {
  MakeDirectory(At("Prog/temp_databases"));
  for (const char* name : {"gen_db32.fil", "AISCDB32_Reference.FIL", "noext"})
    Put(std::string("Prog/temp_databases/") + name, name);
  SetReadOnly(At("Prog/temp_databases/AISCDB32_Reference.FIL"), true);

  RemoveStagingFolder(run_, UnjournaledFiles(), StagingOf(run_), kTaken);

  EXPECT_FALSE(PathExists(At("Prog/temp_databases")));
  EXPECT_EQ(ListFolder(At("Prog")), "");
}

// A file no step takes may be a user's own, put there by hand or by a
// setting that names the staging folder: it stays, said so, and so does the
// folder. A waiting file stays unsaid; names match without regard to case.
TEST_F(StagingCleanUp, LeavesWhatNoStepTakesAndWhatWaits) {
  MakeDirectory(At("Prog/temp_databases"));
  for (const char* name : {"GEN_DB32.FIL", "users_own.fil", "b.fil"})
    Put(std::string("Prog/temp_databases/") + name, name);

  const InstallReport report = RemoveStagingFolder(run_, UnjournaledFiles(), StagingOf(run_), StagedNames{kTaken.taken, {"B.FIL"}, {}});

  EXPECT_EQ(FolderContents(At("Prog/temp_databases")), "b.fil=b.fil users_own.fil=users_own.fil");
  ASSERT_EQ(report.outcomes.size(), 2u);
  EXPECT_EQ(report.outcomes[0].event, Event::kRemoved);
  EXPECT_EQ(report.outcomes[1].event, Event::kLeft);
  EXPECT_EQ(NamePart(report.outcomes[1].other), "users_own.fil");
}

TEST_F(StagingCleanUp, MissingFolderIsNoError) {
  Put("Prog/kelm2dw.ini", "settings");
  RemoveStagingFolder(run_, UnjournaledFiles(), StagingOf(run_), kTaken);
  EXPECT_EQ(FolderContents(At("Prog")), "kelm2dw.ini=settings");
}

TEST_F(StagingCleanUp, SubFolderKeepsItsContentAndTheStagingFolder) {
  MakeDirectory(At("Prog/temp_databases/old"));
  Put("Prog/temp_databases/old/kept.fil", "kept");
  Put("Prog/temp_databases/gen_db32.fil", "gone");

  RemoveStagingFolder(run_, UnjournaledFiles(), StagingOf(run_), kTaken);

  EXPECT_EQ(ListFolder(At("Prog/temp_databases")), "old");
  EXPECT_EQ(FolderContents(At("Prog/temp_databases/old")), "kept.fil=kept");
}

TEST_F(StagingCleanUp, FileThatCannotBeDeletedStaysAndTheOthersGo) {
  MakeDirectory(At("Prog/temp_databases"));
  for (const char* name : {"a.fil", "b.fil", "c.fil"}) Put(std::string("Prog/temp_databases/") + name, name);
  {
    FaultFileOps faults;
    faults.FailOn("DeleteFileA", "b.fil", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT);
    RemoveStagingFolder(run_, UnjournaledFiles(), StagingOf(run_), kTaken);
  }
  EXPECT_EQ(ListFolder(At("Prog/temp_databases")), "b.fil");
}

}  // namespace
