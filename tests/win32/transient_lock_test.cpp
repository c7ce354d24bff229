// A file held open without sharing, as a scanner holds a file it has just
// seen, is deleted and replaced once it is released.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fileio/file_ops.h"
#include "fileio/file_changes.h"
#include "platform/fileapi.h"
#include "tests/support/temp_dir.h"

namespace {

void HoldFor(const std::string& path, std::chrono::milliseconds time, std::thread* holder) {
  plat::HANDLE h = plat::CreateFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, plat::OPEN_EXISTING);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  *holder = std::thread([h, time] {
    std::this_thread::sleep_for(time);
    plat::CloseHandle(h);
  });
}

TEST(TransientLock, DeleteAndCopyWaitForAHolderThatLetsGo) {
  TempDir dir;
  WriteBytes(dir / "held", "x");
  WriteBytes(dir / "src", "new");
  std::thread holder;
  HoldFor(dir / "held", std::chrono::milliseconds(250), &holder);
  EXPECT_TRUE(RemoveFile(dir / "held"));
  holder.join();
  EXPECT_FALSE(PathExists(dir / "held"));

  WriteBytes(dir / "dst", "old");
  HoldFor(dir / "dst", std::chrono::milliseconds(250), &holder);
  EXPECT_TRUE(CopySafely(dir / "src", dir / "dst", CopyMode::kReplace));
  holder.join();
  EXPECT_EQ(ReadBytes(dir / "dst"), "new");
}

}  // namespace
