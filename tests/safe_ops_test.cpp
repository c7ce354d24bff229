// The safe copy keeps the outcomes of CopyFileA, and transient locks are
// waited out.
#include "fileservices/safe_ops.h"

#include <gtest/gtest.h>

#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

// These tests run the copy and delete functions on real files in a temporary folder and check the
// result, the error code and the folder's listing together. A FaultFileOps object is not passed to
// the code under test: it counts, fails or records file operations for as long as it lives, so its
// scope decides which calls are affected. The copy must end either with a complete destination or
// with the old one, and with no extra file. The delete must wait out a lock, but only for a
// bounded time.
TEST(SafeCopyFile, KeepsTheOutcomesOfCopyFile) {
  TempDir dir;
  WriteBytes(dir / "src", "content");
  // A fixed write time, so equal times further down show that the copy took over the source's
  // time, not that both files were made at about the same moment.
  SetWriteTime(dir / "src", 500);
  // The flag is set last, because a read-only file refuses to be opened for writing.
  SetReadOnly(dir / "src", true);
  ASSERT_TRUE(SafeCopyFile(dir / "src", dir / "dst", plat::FALSE));
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  EXPECT_TRUE(IsReadOnly(dir / "dst"));
  plat::WIN32_FILE_ATTRIBUTE_DATA a, b;
  ASSERT_TRUE(plat::GetFileAttributesExA((dir / "src").c_str(), plat::GetFileExInfoStandard, &a));
  ASSERT_TRUE(plat::GetFileAttributesExA((dir / "dst").c_str(), plat::GetFileExInfoStandard, &b));
  EXPECT_EQ(plat::CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), 0);

  // A read-only destination is refused; fail-if-exists is honoured.
  WriteBytes(dir / "other", "other");
  // The first copy passed the read-only flag on to dst, and that flag is what makes this copy
  // fail.
  EXPECT_FALSE(SafeCopyFile(dir / "other", dir / "dst", plat::FALSE));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  // With the flag cleared, the next refusal can come only from the fail-if-exists argument, hence
  // the different error code.
  ASSERT_TRUE(MakeNormal(dir / "dst"));
  EXPECT_FALSE(SafeCopyFile(dir / "other", dir / "dst", plat::TRUE));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadBytes(dir / "dst"), "content");
  EXPECT_TRUE(SafeCopyFile(dir / "other", dir / "dst", plat::FALSE));
  EXPECT_EQ(ReadBytes(dir / "dst"), "other");

  EXPECT_FALSE(SafeCopyFile(dir / "missing", dir / "x", plat::FALSE));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SafeCopyFile(dir / "other", dir / "nodir\\x", plat::FALSE));
  // Neither failed copy may leave a file behind, so x is absent along with any temporary name.
  EXPECT_EQ(ListFolder(dir.path()), "dst other src");
}

TEST(SafeCopyFile, EveryFailureLeavesTheDestinationAndNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "src", std::string(3 << 20, 'n'));  // several buffers
  WriteBytes(dir / "dst", "the user's data");
  // Count the operations of one copy, then fail each of them in turn.
  long count = 0;
  {
    // No fault is set on this object, so the copy succeeds and only its operations are counted.
    FaultFileOps counter;
    ASSERT_TRUE(SafeCopyFile(dir / "src", dir / "probe", plat::FALSE));
    count = counter.calls();
  }
  // The probe has to go, since the listing in the loop expects exactly dst and src.
  ASSERT_TRUE(SafeDeleteFile(dir / "probe"));
  // Operations are numbered from 1, so the loop includes count itself.
  for (long k = 1; k <= count; ++k) {
    SCOPED_TRACE(k);
    FaultFileOps faults;
    faults.FailAt(k, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
    const bool copied = SafeCopyFile(dir / "src", dir / "dst", plat::FALSE) != 0;
    const std::string after = ReadBytes(dir / "dst");
    // A single failure need not fail the copy. Either outcome is accepted, provided dst is whole:
    // 3 << 20 = 3145728 bytes after a success, the old text after a failure.
    if (copied) EXPECT_EQ(after.size(), 3u << 20);
    else EXPECT_EQ(after, "the user's data");
    EXPECT_EQ(ListFolder(dir.path()), "dst src");
    // A round that succeeded has replaced dst, so the old text is put back for the next one.
    WriteBytes(dir / "dst", "the user's data");
  }
}

// The temporary file of a copy carries the source's read-only flag before
// it is renamed into place; a rename that fails must still leave no
// temporary file, whether the destination was there or not.
TEST(SafeCopyFile, FailedRenameOfAReadOnlySourceLeavesNoTemporaryFile) {
  for (const bool destinationThere : {false, true}) {
    SCOPED_TRACE(destinationThere ? "over the user's file" : "to a new name");
    TempDir dir;
    WriteBytes(dir / "src", "shipped");
    SetReadOnly(dir / "src", true);
    if (destinationThere) WriteBytes(dir / "dst", "the user's data");
    {
      FaultFileOps faults;
      faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
      EXPECT_FALSE(SafeCopyFile(dir / "src", dir / "dst", plat::FALSE));
      EXPECT_EQ(plat::GetLastError(), plat::ERROR_DISK_FULL);
      // Shows that the rename was really reached and refused, so the test cannot pass through an
      // earlier failure.
      EXPECT_EQ(faults.faults(), 1);
    }
    EXPECT_EQ(ListFolder(dir.path()), destinationThere ? "dst src" : "src");
    if (destinationThere) {
      EXPECT_EQ(ReadBytes(dir / "dst"), "the user's data");
    }
    // Clearing the flag to remove the temporary file must not touch the source's own flag.
    EXPECT_TRUE(IsReadOnly(dir / "src"));
  }
}

TEST(RetryTransient, WaitsOutALockWithoutSleeping) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  FaultFileOps faults;
  // Only the first delete is refused; the retry goes through.
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(SafeDeleteFile(dir / "f"));
  EXPECT_FALSE(PathExists(dir / "f"));
  EXPECT_GT(faults.sleptMs(), 0);

  // A lock that lasts: given up after about a second of waits.
  WriteBytes(dir / "g", "x");
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_LOCK_VIOLATION);
  // The slept time adds up over the life of the object and already holds the first part's wait, so
  // only the difference is compared.
  const long before = faults.sleptMs();
  EXPECT_FALSE(SafeDeleteFile(dir / "g"));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_LOCK_VIOLATION);
  EXPECT_EQ(faults.sleptMs() - before, 1000);
  EXPECT_TRUE(PathExists(dir / "g"));
}

TEST(RetryTransient, ReadOnlyFileIsNoTransientLock) {
  TempDir dir;
  WriteBytes(dir / "f", "x");
  SetReadOnly(dir / "f", true);
  FaultFileOps faults;
  faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SafeDeleteFile(dir / "f"));
  // The refusal would last through any number of retries, so zero slept time shows that the delete
  // gave up at once.
  EXPECT_EQ(faults.sleptMs(), 0);
}

}  // namespace
