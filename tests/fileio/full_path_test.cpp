// Full paths for the log: resolved by the system, fetched whole however
// long, and a path the system cannot resolve left as it is.
#include <gtest/gtest.h>

#include <string>

#include "fileio/full_path.h"
#include "platform/fileapi.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FullPath, ResolvesAgainstTheCurrentFolderAndKeepsAnAbsolutePath) {
  TempDir dir;
  CurrentFolder here(dir.path());
  // dir.path() ends in a separator and CurrentFolderPath does not, so the path's own last
  // character is added back before the two are compared.
  const char separator = dir.path().back();
  EXPECT_EQ(CurrentFolderPath() + separator, dir.path());
  EXPECT_EQ(FullPath("a.fil"), dir / "a.fil");
  EXPECT_EQ(FullPath(dir / "a.fil"), dir / "a.fil");
  EXPECT_EQ(FullPath(""), "");
}

TEST(FullPath, AResultLongerThanTheFirstBufferIsFetchedWhole) {
  // 3 + 600 = 603 characters, well past the 260 of the classic MAX_PATH.
  const std::string folder = "C:\\" + std::string(600, 'f');
  FixedFolderOps paths(folder);
  EXPECT_EQ(CurrentFolderPath(), folder);
  EXPECT_EQ(FullPath("a.fil"), folder + "\\a.fil");
}

TEST(FullPath, APathTheSystemCannotResolveStaysAsItIs) {
  plat::FileOps failing = plat::SystemFileOps();
  // A return of 0 is how both calls report failure, with the reason left in the last error.
  failing.GetFullPathNameA = [](const char*, plat::DWORD, char*, char**) -> plat::DWORD {
    plat::SystemFileOps().SetLastError(plat::ERROR_INVALID_NAME);
    return 0;
  };
  failing.GetCurrentDirectoryA = [](plat::DWORD, char*) -> plat::DWORD {
    plat::SystemFileOps().SetLastError(plat::ERROR_PATH_NOT_FOUND);
    return 0;
  };
  plat::InstallFileOps(&failing);
  // The doubled backslash must survive too: the fallback is the caller's text, not a tidied form
  // of it.
  EXPECT_EQ(FullPath("libs\\\\ml_lib32.fil"), "libs\\\\ml_lib32.fil");
  EXPECT_EQ(CurrentFolderPath(), "");
  plat::InstallFileOps(nullptr);
}

}  // namespace
