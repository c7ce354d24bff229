#include "deploy/stale_temp_files.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "settings/install_context.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// Every folder the run writes into, each its own, spelled as the settings
// may spell them: with or without a trailing separator, with a doubled one.
// A stale temporary file is planted in one folder only, so that a folder the
// clean-up forgets shows.
TEST(StaleTempFiles, RemovedFromEachFolderTheRunWritesInto) {
  struct Case {
    const char* what;
    const char* folder;
  } cases[] = {
      {"program folder", "prog"},
      {"shape database folder", "db"},
      {"legacy database's folder", "legacy"},
      {"moving-load library's folder", "ml"},
      {"response-spectra library's folder", "spectra"},
      {"wood folder", "wood"},
      {"redesign list folder", "rlists"},
      {"load-combination list folder", "lclists"},
      {"current folder, for bare names", "current"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const Case& each : cases) {
      MakeDirectory(dir / each.folder);
      WriteBytes(dir / (std::string(each.folder) + "/keep.fil"), "user");
    }
    const std::string planted = dir / (std::string(c.folder) + "/");
    WriteBytes(planted + "~kelmtmp.file.fil.1", "half");
    // The half-built copy of a read-only file is read-only itself.
    WriteBytes(planted + "~kelmtmp.other.fil.2", "half");
    SetReadOnly(planted + "~kelmtmp.other.fil.2", true);
    MakeDirectory(planted + "~kelmtmp.folder");  // not a file: stays
    // The user's own: "~kelmtmp.*" matches it as Windows matches, yet no
    // temporary file has this name.
    WriteBytes(planted + "~kelmtmp", "user");
    WriteBytes(planted + "~kelmtmp.notes.txt", "user");

    InstallContext run;
    run.programDir = dir / "prog\\";
    run.shapeDbDir = dir / "db";  // a folder without its separator
    run.legacyShapeDbPath = dir / "legacy\\kelmdb32.fil";
    run.movingLoadLibPath = dir / "ml\\\\ml_lib32.fil";
    run.spectraLibPath = dir / "spectra\\rspect32.fil";
    run.woodDbDir = dir / "wood\\";
    run.redesignListDir = dir / "rlists";
    run.lcListDir = dir / "lclists\\";
    {
      CurrentFolder here(dir / "current");
      RemoveStaleTempFiles(run, UnjournaledFiles());
    }

    for (const Case& each : cases) {
      EXPECT_EQ(ListFolder(dir / each.folder), each.folder == c.folder ? "keep.fil ~kelmtmp ~kelmtmp.folder ~kelmtmp.notes.txt" : "keep.fil")
          << each.folder;
      EXPECT_EQ(ReadBytes(dir / (std::string(each.folder) + "/keep.fil")), "user") << each.folder;
    }
  }
}

// The temporary files a stopped run's journal shows go wherever they are,
// though the settings now send the run elsewhere; the user's own names
// stay, in that folder and in the run's.
TEST(StaleTempFiles, ThoseOfAStoppedRunGoFromAFolderTheRunNoLongerUses) {
  TempDir dir;
  MakeDirectory(dir / "prog");
  MakeDirectory(dir / "old");
  for (const char* name : {"~kelmtmp.ml_lib32.fil.1", "~kelmtmp.notes.txt", "keep.fil"})
    WriteBytes(dir / (std::string("old/") + name), "x");
  WriteBytes(dir / "prog/~kelmtmp.notes.txt", "user");
  InstallContext run;
  run.programDir = dir / "prog\\";
  run.staleTempFiles = {dir / "old\\~kelmtmp.ml_lib32.fil.1"};
  {
    CurrentFolder here(dir / "prog");
    RemoveStaleTempFiles(run, UnjournaledFiles());
  }
  EXPECT_EQ(ListFolder(dir / "old"), "keep.fil ~kelmtmp.notes.txt");
  EXPECT_EQ(ListFolder(dir / "prog"), "~kelmtmp.notes.txt");
}

#ifndef _WIN32
// A link named as a temporary file is none the program made: its target,
// wherever it is, keeps its flag and its bytes; the link alone goes.
TEST(StaleTempFiles, ALinkNamedAsATemporaryFileLeavesItsTargetAlone) {
  TempDir dir;
  MakeDirectory(dir / "prog");
  MakeDirectory(dir / "outside");
  const std::string target = dir / "outside/mine.fil";
  WriteBytes(target, "the user's");
  SetReadOnly(target, true);
  const std::string link = dir / "prog/~kelmtmp.mine.fil.1";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  InstallContext run;
  run.programDir = dir / "prog\\";
  {
    CurrentFolder here(dir / "prog");
    RemoveStaleTempFiles(run, UnjournaledFiles());
  }
  EXPECT_TRUE(IsReadOnly(target));
  EXPECT_EQ(ReadBytes(target), "the user's");
  EXPECT_EQ(ListFolder(dir / "prog"), "");
}
#endif

}  // namespace
