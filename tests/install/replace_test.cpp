// The guarded replacement of a user's file by a shipped one.
#include "install/replace.h"

#include <gtest/gtest.h>

#include "fileio/compare.h"
#include "settings/install_context.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// A program folder with a staging folder and a user's folder, for
// ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", user folder).
class GuardedReplacement : public ::testing::Test {
 protected:
  // The temporary folder serves as the program folder itself. Both subfolders must exist before
  // Lay() runs, as it only writes files into them.
  void SetUp() override {
    run_.programDir = dir_.path();
    MakeDirectory(dir_ / "temp_databases");
    MakeDirectory(dir_ / "user");
  }

  std::string Staged() const { return dir_ / "temp_databases/wood32.fil"; }
  std::string Target() const { return dir_ / "user/wood32.fil"; }
  std::string Backup() const { return dir_ / "user/wood32.BAK"; }
  std::string UserDir() const { return dir_ / "user\\"; }

  // Lays out the files; a time of 0 means the file is absent.
  void Lay(const std::string& staged, long long stagedTime, const std::string& target, long long targetTime,
           const std::string& backup = "") {
    // Lay() adds files and removes none, so a test that lays out more than once has to delete the
    // old ones first, as DecisionTable does. The time is set after the write, because writing the
    // bytes would itself move the last-write time.
    if (stagedTime) {
      WriteBytes(Staged(), staged);
      SetWriteTime(Staged(), stagedTime);
    }
    if (targetTime) {
      WriteBytes(Target(), target);
      SetWriteTime(Target(), targetTime);
    }
    if (!backup.empty()) WriteBytes(Backup(), backup);
  }

  TempDir dir_;
  InstallContext run_;
};

// A staged file replaces the user's only if it is both later and different, and the user's bytes
// then become the backup. With no target there is nothing to back up, so an old backup "B"
// survives; in the "later and different" row the same "B" gives way to "T".
TEST_F(GuardedReplacement, DecisionTable) {
  struct Case {
    const char* name;
    std::string staged;
    long long stagedTime;
    std::string target;
    long long targetTime;
    std::string oldBackup;
    // After: the target's bytes ("" = absent), the backup's, whether S stays.
    std::string target2, backup2;
    // False in each row: a staged file that was judged and found not needed is removed just like
    // an installed one. It stays only when the call could not finish its work, which the tests
    // with faults further down show.
    bool stagedStays;
  } cases[] = {
      {"staged missing", "", 0, "T", 100, "", "T", "", false},
      {"target missing, old backup kept", "S", 100, "", 0, "B", "S", "B", false},
      {"later and different", "S", 200, "T", 100, "B", "S", "T", false},
      {"later and identical", "X", 200, "X", 100, "", "X", "", false},
      {"same time and different", "S", 100, "T", 100, "", "T", "", false},
      {"earlier and different", "S", 100, "T", 200, "", "T", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one folder, so the files of the row before have to go, or a backup made by
    // "later and different" would still be there for "later and identical". A failed delete is
    // ignored, since the file may not be there.
    plat::DeleteFileA(Staged().c_str());
    plat::DeleteFileA(Target().c_str());
    plat::DeleteFileA(Backup().c_str());
    Lay(c.staged, c.stagedTime, c.target, c.targetTime, c.oldBackup);
    ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
    EXPECT_EQ(ReadBytes(Target()), c.target2);
    // An absent file and an empty one both compare equal to "" here, so the existence check is
    // what tells them apart.
    EXPECT_EQ(PathExists(Target()), !c.target2.empty());
    EXPECT_EQ(ReadBytes(Backup()), c.backup2);
    EXPECT_EQ(PathExists(Backup()), !c.backup2.empty());
    EXPECT_EQ(PathExists(Staged()), c.stagedStays);
  }
}

// Write times are compared at the file system's full precision: a shipped
// file a tenth of a second newer than the user's replaces it, one a tenth
// of a second older does not.
TEST_F(GuardedReplacement, TimesApartByLessThanASecondDecide) {
  // Cut to whole seconds, 200100 and 200000 ms would both be 200 and count as the same time, which
  // leaves "T" in place. In the third row the cut values differ, 200 against 199, but rounding to
  // the nearest second would make both 200.
  struct Case {
    const char* name;
    long long stagedMs, targetMs;
    std::string target2, backup2;
  } cases[] = {
      {"newer by 100 ms", 200100, 200000, "S", "T"},
      {"older by 100 ms", 200000, 200100, "T", ""},
      {"newer by 100 ms across a second", 200050, 199950, "S", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves "T" as a backup, which would fail the second, where none is expected.
    // The other two files are written anew for each case.
    RemoveTree(Backup());
    WriteBytes(Staged(), "S");
    SetWriteTimeMs(Staged(), c.stagedMs);
    WriteBytes(Target(), "T");
    SetWriteTimeMs(Target(), c.targetMs);
    ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
    EXPECT_EQ(ReadBytes(Target()), c.target2);
    EXPECT_EQ(ReadBytes(Backup()), c.backup2);
    EXPECT_EQ(PathExists(Backup()), !c.backup2.empty());
    EXPECT_FALSE(PathExists(Staged()));
  }
}

TEST_F(GuardedReplacement, ReadOnlyTargetAndOldBackupAreReplaced) {
  Lay("S", 200, "T", 100, "old backup");
  // The attribute goes on after Lay(), which could not write to read-only files. Windows refuses
  // to rename over a read-only file, so the replacement has to deal with the attribute on the
  // target and on the old backup alike.
  SetReadOnly(Target(), true);
  SetReadOnly(Backup(), true);
  ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
  EXPECT_EQ(ReadBytes(Target()), "S");
  EXPECT_EQ(ReadBytes(Backup()), "T");
  EXPECT_FALSE(PathExists(Staged()));
}

TEST_F(GuardedReplacement, ReadOnlyStagedFileIsInstalledWritable) {
  Lay("S", 200, "", 0);
  // A plain copy would carry the attribute along and leave the user with a file that cannot be
  // written. The staged file must also be removed despite being read-only.
  SetReadOnly(Staged(), true);
  ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
  EXPECT_EQ(ReadBytes(Target()), "S");
  EXPECT_FALSE(IsReadOnly(Target()));
  EXPECT_FALSE(PathExists(Staged()));
}

TEST_F(GuardedReplacement, NoBackupNoReplacement) {
  Lay("S", 200, "T", 100);
  FaultFileOps faults;
  // The fault hits the rename that gives the backup its name, and only once. A later rename to
  // wood32.fil would succeed, so "T" stays because the call gives up without a backup, not because
  // it was blocked again.
  faults.FailOn("MoveFileExA", "user/wood32.BAK", FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
  ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
  EXPECT_EQ(ReadBytes(Target()), "T");
  EXPECT_FALSE(PathExists(Backup()));
  EXPECT_EQ(ReadBytes(Staged()), "S");  // for the next run
}

TEST_F(GuardedReplacement, FailedCopyLeavesTargetAsItWas) {
  Lay("new content", 200, "the user's own content", 100);
  FaultFileOps faults;
  // This rename comes after the backup is complete, which is why the backup holds the user's
  // content although the target was never replaced.
  faults.FailOn("MoveFileExA", "user/wood32.fil", FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
  ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
  EXPECT_EQ(ReadBytes(Target()), "the user's own content");
  EXPECT_EQ(ReadBytes(Backup()), "the user's own content");
  EXPECT_EQ(ListFolder(dir_ / "user"), "wood32.BAK wood32.fil");  // no temporary file
  EXPECT_EQ(ReadBytes(Staged()), "new content");                  // for the next run
}

TEST_F(GuardedReplacement, UnreadableTimesChangeNothing) {
  // The staged file's time cannot be read: it stays.
  Lay("S", 200, "T", 100);
  {
    // The inner block ends the fault before the second half, where the missing folder alone must
    // stop the replacement.
    FaultFileOps faults;
    faults.FailOn("GetFileAttributesExA", "temp_databases/wood32.fil", FaultFileOps::Mode::kOnce,
                  plat::ERROR_ACCESS_DENIED);
    ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", UserDir());
  }
  EXPECT_TRUE(PathExists(Staged()));
  EXPECT_EQ(ReadBytes(Target()), "T");
  // The target's folder is missing: nothing is replaced, and S waits.
  ReplaceIfNewer(UnjournaledFiles(), StagingOf(run_), run_.stagingDir(), "wood32", dir_ / "nofolder\\");
  // The call does not create the missing folder either.
  EXPECT_FALSE(PathExists(dir_ / "nofolder"));
  EXPECT_TRUE(PathExists(Staged()));
  EXPECT_EQ(ReadBytes(Target()), "T");
}

TEST_F(GuardedReplacement, ListFileBackupTakesBakExtension) {
  MakeDirectory(dir_ / "lists");
  WriteBytes(dir_ / "lists/combos.xml", "old");
  SetWriteTime(dir_ / "lists/combos.xml", 100);
  WriteBytes(dir_ / "temp_databases/combos.xml", "new");
  SetWriteTime(dir_ / "temp_databases/combos.xml", 200);
  // The extension is exchanged, not appended: combos.xml gives combos.bak, not combos.xml.bak.
  ReplaceListFileIfNewer(UnjournaledFiles(), StagingOf(run_), dir_ / "temp_databases\\combos.xml", dir_ / "lists\\combos.xml");
  EXPECT_EQ(ReadBytes(dir_ / "lists/combos.xml"), "new");
  EXPECT_EQ(ReadBytes(dir_ / "lists/combos.bak"), "old");
}

}  // namespace
