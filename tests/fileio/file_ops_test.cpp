// The file operations in the program's terms: the safe copy keeps the
// outcomes of CopyFileA, the probe tells what is at a path, and transient
// locks are waited out.
#include "fileio/file_ops.h"
#include "fileio/file_changes.h"

#include <gtest/gtest.h>

#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CopySafely, KeepsTheOutcomesOfCopyFile) {
  TempDir dir;
  WriteBytes(dir / "src", "content");
  SetWriteTime(dir / "src", 500);
  SetReadOnly(dir / "src", true);
  ASSERT_TRUE(CopySafely(dir / "src", dir / "dst", CopyMode::kReplace));
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  EXPECT_TRUE(IsReadOnly(dir / "dst"));
  plat::WIN32_FILE_ATTRIBUTE_DATA a, b;
  ASSERT_TRUE(plat::GetFileAttributesExA((dir / "src").c_str(), plat::GetFileExInfoStandard, &a));
  ASSERT_TRUE(plat::GetFileAttributesExA((dir / "dst").c_str(), plat::GetFileExInfoStandard, &b));
  EXPECT_EQ(plat::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);

  // A read-only destination is refused; fail-if-exists is honoured.
  WriteBytes(dir / "other", "other");
  EXPECT_EQ(CopySafely(dir / "other", dir / "dst", CopyMode::kReplace).error.kind, ErrorKind::kAccessDenied);
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  ASSERT_TRUE(ClearReadOnly(dir / "dst"));
  EXPECT_EQ(CopySafely(dir / "other", dir / "dst", CopyMode::kKeepExisting).error.kind, ErrorKind::kExists);
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  EXPECT_TRUE(CopySafely(dir / "other", dir / "dst", CopyMode::kReplace));
  EXPECT_EQ(ReadBytes(dir / "dst"), "other");

  EXPECT_EQ(CopySafely(dir / "missing", dir / "x", CopyMode::kReplace).error.kind, ErrorKind::kMissing);
  EXPECT_EQ(CopySafely(dir / "other", dir / "nodir\\x", CopyMode::kReplace).error.kind, ErrorKind::kFolderMissing);
  EXPECT_EQ(ListFolder(dir.path()), "dst other src");
}

TEST(CopySafely, EveryFailureLeavesTheDestinationAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "src", std::string(3 << 20, 'n'));  // several buffers
  WriteBytes(dir / "dst", "the user's data");
  // Count the operations of one copy, then fail each of them in turn.
  long count = 0;
  {
    FaultFileOps counter;
    ASSERT_TRUE(CopySafely(dir / "src", dir / "probe", CopyMode::kReplace));
    count = counter.calls();
  }
  ASSERT_TRUE(RemoveFile(dir / "probe"));
  for (long k = 1; k <= count; ++k) {
    SCOPED_TRACE(k);
    FaultFileOps faults;
    faults.FailAt(k, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
    const bool copied = CopySafely(dir / "src", dir / "dst", CopyMode::kReplace).ok();
    const std::string after = ReadBytes(dir / "dst");
    if (copied) EXPECT_EQ(after.size(), 3u << 20);
    else EXPECT_EQ(after, "the user's data");
    EXPECT_EQ(ListFolder(dir.path()), "dst src");
    WriteBytes(dir / "dst", "the user's data");
  }
}

TEST(Probe, TellsMissingFileFolderAndUnreadableApart) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  MakeDirectory(dir / "folder");
  EXPECT_EQ(Probe(dir / "file"), Presence::kFile);
  EXPECT_EQ(Probe(dir / "folder"), Presence::kFolder);
  // Missing says which: the entry, or a folder on its way.
  FileError why;
  EXPECT_EQ(Probe(dir / "missing", &why), Presence::kMissing);
  EXPECT_EQ(why.kind, ErrorKind::kMissing);
  EXPECT_EQ(Probe(dir / "no folder\\missing", &why), Presence::kMissing);
  EXPECT_EQ(why.kind, ErrorKind::kFolderMissing);
  EXPECT_EQ(Probe(dir / "folder", &why), Presence::kFolder);
  EXPECT_EQ(why.kind, ErrorKind::kNotAFile);
  {
    FaultFileOps faults;
    faults.FailOperation("CreateFileA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Probe(dir / "file", &why), Presence::kUnreadable);
    EXPECT_EQ(why.kind, ErrorKind::kLocked);
  }
  {
    FaultFileOps faults;
    faults.FailOperation("GetFileAttributesExA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_ACCESS_DENIED);
    EXPECT_EQ(Probe(dir / "file"), Presence::kUnreadable);
  }
}

// The temporary file of a copy carries the source's read-only flag before
// it is renamed into place; a rename that fails must still leave no
// temporary file, whether the destination was there or not.
TEST(CopySafely, FailedRenameOfAReadOnlySourceLeavesNoTemporaryFile) {
  for (const bool destinationThere : {false, true}) {
    SCOPED_TRACE(destinationThere ? "over the user's file" : "to a new name");
    TempDir dir;
    WriteBytes(dir / "src", "shipped");
    SetReadOnly(dir / "src", true);
    if (destinationThere) WriteBytes(dir / "dst", "the user's data");
    {
      FaultFileOps faults;
      faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
      EXPECT_EQ(CopySafely(dir / "src", dir / "dst", CopyMode::kReplace).error.kind, ErrorKind::kDiskFull);
      EXPECT_EQ(faults.faults(), 1);
    }
    EXPECT_EQ(ListFolder(dir.path()), destinationThere ? "dst src" : "src");
    if (destinationThere) {
      EXPECT_EQ(ReadBytes(dir / "dst"), "the user's data");
    }
    EXPECT_TRUE(IsReadOnly(dir / "src"));
  }
}

// The system's codes as the program sees them; the code itself stays for
// the log.
TEST(FileError, KindsOfTheSystemsCodes) {
  const struct {
    plat::DWORD code;
    ErrorKind kind;
  } cases[] = {
      {plat::ERROR_FILE_NOT_FOUND, ErrorKind::kMissing},
      {plat::ERROR_PATH_NOT_FOUND, ErrorKind::kFolderMissing},
      {plat::ERROR_FILE_EXISTS, ErrorKind::kExists},
      {plat::ERROR_ALREADY_EXISTS, ErrorKind::kExists},
      {plat::ERROR_SHARING_VIOLATION, ErrorKind::kLocked},
      {plat::ERROR_LOCK_VIOLATION, ErrorKind::kLocked},
      {plat::ERROR_ACCESS_DENIED, ErrorKind::kAccessDenied},
      {plat::ERROR_WRITE_PROTECT, ErrorKind::kAccessDenied},
      {plat::ERROR_DISK_FULL, ErrorKind::kDiskFull},
      {plat::ERROR_HANDLE_DISK_FULL, ErrorKind::kDiskFull},
      {plat::ERROR_FILENAME_EXCED_RANGE, ErrorKind::kPathTooLong},
      {plat::ERROR_BAD_FILE_TYPE, ErrorKind::kSpecialFile},
      {plat::ERROR_WRITE_FAULT, ErrorKind::kOther},
      {1392, ErrorKind::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const FileError e = ErrorFromCode(c.code);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.code, c.code);
  }
  // A failure that gave no code is still a failure.
  EXPECT_FALSE(ErrorFromCode(0).none());
  EXPECT_TRUE(FileError{}.none());
}

TEST(RetryTransient, WaitsOutALockWithoutSleeping) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  FaultFileOps faults;
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(RemoveFile(dir / "f"));
  EXPECT_FALSE(PathExists(dir / "f"));
  EXPECT_GT(faults.sleptMs(), 0);

  // A lock that lasts: given up after about a second of waits.
  WriteBytes(dir / "g", "x");
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_LOCK_VIOLATION);
  const long before = faults.sleptMs();
  EXPECT_EQ(RemoveFile(dir / "g").error.kind, ErrorKind::kLocked);
  EXPECT_EQ(faults.sleptMs() - before, 1000);
  EXPECT_TRUE(PathExists(dir / "g"));
}

TEST(RetryTransient, ReadOnlyFileIsNoTransientLock) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  SetReadOnly(dir / "f", true);
  FaultFileOps faults;
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RemoveFile(dir / "f"));
  EXPECT_EQ(faults.sleptMs(), 0);
}

}  // namespace
