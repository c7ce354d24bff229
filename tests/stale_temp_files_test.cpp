/*
 * Plants a temporary file and a user's file in each of four folders that the context names, then
 * checks that the cleanup deletes the first and keeps the second.
 */
#include "deploy/stale_temp_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_run.h"

TEST(StaleTempFiles, RemovedFromEveryFolderTheRunWritesInto) {
  TempDir dir;
  // The context is shared, so it is put back at the end.
  const InstallContext saved = Context();
  Context() = InstallContext{};
  Context().programDir = dir / "prog\\";
  Context().shapeDbDir = dir / "db";  // a folder without its separator
  Context().movingLoadLibPath = dir / "libs\\\\ml_lib32.fil";
  Context().lcListDir = dir / "lists\\";
  for (const char* folder : {"prog", "db", "libs", "lists"}) {
    MakeDirectory(dir / folder);
    WriteBytes(dir / (std::string(folder) + "/~kelmtmp.file.fil.1"), "half");
    WriteBytes(dir / (std::string(folder) + "/keep.fil"), "user");
  }
  // The read-only flag must not save the leftover: the listing of "db" below expects it gone.
  SetReadOnly(dir / "db/~kelmtmp.file.fil.1", true);
  MakeDirectory(dir / "prog/~kelmtmp.folder");  // not a file: stays
  RemoveStaleTempFiles(Context());
  EXPECT_EQ(ListFolder(dir / "prog"), "keep.fil ~kelmtmp.folder");
  EXPECT_EQ(ListFolder(dir / "db"), "keep.fil");
  EXPECT_EQ(ListFolder(dir / "libs"), "keep.fil");
  EXPECT_EQ(ListFolder(dir / "lists"), "keep.fil");
  Context() = saved;
}
