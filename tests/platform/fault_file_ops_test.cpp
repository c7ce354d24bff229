// The test file layer's aim at a named file: which calls act on it.
#include "tests/support/fault_file_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fileapi.h"
#include "tests/support/temp_dir.h"

namespace {

bool Write(plat::HANDLE h, const std::string& bytes) {
  plat::DWORD written = 0;
  return plat::WriteFile(h, bytes.data(), static_cast<plat::DWORD>(bytes.size()), &written) != plat::FALSE;
}

plat::HANDLE Create(const std::string& path) {
  return plat::CreateFileA(path.c_str(), plat::GENERIC_WRITE, plat::CREATE_ALWAYS);
}

// A handle's calls act on the file it was opened for, in whatever order the
// files are opened; the name matches in any letter case, with either
// separator, as whole names only.
TEST(FaultFileOps, AHandleActsOnTheFileItWasOpenedFor) {
  struct Case {
    const char* file;
    bool failsA, failsB;
  } cases[] = {
      {"sub/B.FIL", false, true}, {"SUB\\b.fil", false, true}, {"a.fil", true, false}, {".fil", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    MakeDirectory(dir / "sub");
    FaultFileOps faults;
    faults.FailOn("WriteFile", c.file);
    const plat::HANDLE b = Create(dir / "sub/b.fil");
    const plat::HANDLE a = Create(dir / "sub/a.fil");
    ASSERT_NE(a, plat::INVALID_HANDLE_VALUE);
    ASSERT_NE(b, plat::INVALID_HANDLE_VALUE);
    EXPECT_EQ(Write(a, "a"), !c.failsA);
    EXPECT_EQ(Write(b, "b"), !c.failsB);
    EXPECT_TRUE(plat::CloseHandle(a));
    EXPECT_TRUE(plat::CloseHandle(b));
  }
}

// The n-th call counts only the calls on the named file; a handle closed
// and its value given again acts on the new file.
TEST(FaultFileOps, TheNthCallOnTheFileAndHandlesGivenAgain) {
  TempDir dir;
  FaultFileOps faults;
  faults.FailOn("CloseHandle", "b", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT, 2);
  const struct {
    const char* name;
    bool closes;
  } opens[] = {{"b", true}, {"a", true}, {"a", true}, {"b", false}, {"b", true}};
  for (const auto& open : opens) {
    const plat::HANDLE h = Create(dir / open.name);
    ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
    EXPECT_EQ(plat::CloseHandle(h) != plat::FALSE, open.closes) << open.name;
  }
  EXPECT_EQ(faults.faults(), 1);
}

// A temporary file is named by TempFileFor, whatever its unique tail; the
// file itself is not.
TEST(FaultFileOps, ATemporaryFileIsNamedWithoutItsTail) {
  TempDir dir;
  WriteBytes(dir / "~kelmtmp.data.fil.7", "");
  WriteBytes(dir / "data.fil", "");
  FaultFileOps faults;
  faults.FailOn("DeleteFileA", TempFileFor("data.fil"), FaultFileOps::Mode::kFromThenOn);
  EXPECT_FALSE(plat::DeleteFileA((dir / "~kelmtmp.data.fil.7").c_str()));
  EXPECT_TRUE(plat::DeleteFileA((dir / "data.fil").c_str()));
  EXPECT_EQ(TempFileFor("db\\gen_db32.fil"), "db/~kelmtmp.gen_db32.fil");
}

// Linking, flushing a folder and locking are file operations like the
// others: each can be failed, without reaching the disk, and a lock's
// handle acts on the lock file.
TEST(FaultFileOps, LinksFolderFlushesAndLocksCanBeFailed) {
  using Mode = FaultFileOps::Mode;
  TempDir dir;
  WriteBytes(dir / "db.fil", "old");
  const std::string link = dir / "db.lnk", lock = dir / "restore.lock";
  FaultFileOps faults;

  faults.FailOn("CreateHardLinkA", "db.fil", Mode::kOnce, plat::ERROR_NOT_SAME_DEVICE);
  EXPECT_FALSE(plat::CreateHardLinkA(link.c_str(), (dir / "db.fil").c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_NOT_SAME_DEVICE);
  EXPECT_FALSE(PathExists(link));
  EXPECT_TRUE(plat::CreateHardLinkA(link.c_str(), (dir / "db.fil").c_str()));
  EXPECT_EQ(ReadBytes(link), "old");

  faults.FailOperation("FlushFolder", 1, Mode::kOnce, plat::ERROR_WRITE_FAULT);
  EXPECT_FALSE(plat::FlushFolder(dir.path().c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_WRITE_FAULT);
  EXPECT_TRUE(plat::FlushFolder(dir.path().c_str()));

  faults.FailOn("LockFileExclusive", "restore.lock", Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(plat::LockFileExclusive(lock.c_str()), plat::INVALID_HANDLE_VALUE);
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(PathExists(lock));
  const plat::HANDLE held = plat::LockFileExclusive(lock.c_str());
  ASSERT_NE(held, plat::INVALID_HANDLE_VALUE);
  // A failed close still lets the lock go.
  faults.FailOn("CloseHandle", "restore.lock");
  EXPECT_FALSE(plat::CloseHandle(held));
  faults.FailAt(0);
  const plat::HANDLE again = plat::LockFileExclusive(lock.c_str());
  ASSERT_NE(again, plat::INVALID_HANDLE_VALUE);
  EXPECT_TRUE(plat::CloseHandle(again));

  EXPECT_EQ(faults.faults(), 4);
  const std::vector<std::string> expected = {
      "CreateHardLinkA",   "CreateHardLinkA",   "FlushFolder", "FlushFolder",
      "LockFileExclusive", "LockFileExclusive", "CloseHandle", "LockFileExclusive", "CloseHandle",
  };
  EXPECT_EQ(faults.trace(), expected);
}

}  // namespace
