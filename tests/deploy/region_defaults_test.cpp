// The region default files: keep and reset mode, the region chosen by index.
// Cases whose name contains ReadOnly need the system to refuse writes to
// read-only files; on Windows they run as an unprivileged user.
#include <gtest/gtest.h>

#include <string>

#include "deploy/region_defaults.h"
#include "settings/install_context.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/folder_contents.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// Each case works in a program folder of its own, "Prog" under dir_: Ship lays out a region's set
// there, Run performs the step, and FolderContents shows the files left as name=bytes pairs. Prog,
// Region and Ship build on dir_, so a case that points run_.programDir elsewhere must spell its
// own paths.
class RegionDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.programDir = dir_ / "Prog\\";
    MakeDirectory(Prog(""));
  }

  std::string Prog(const std::string& relative) const { return dir_ / ("Prog/" + relative); }
  std::string Region(const std::string& region, const std::string& name = "") const {
    return Prog("kelm__region_defaults/" + region + "/" + name);
  }
  void Ship(const std::string& region, const std::string& name, const std::string& bytes) const {
    MakeDirectory(Region(region));
    WriteBytes(Region(region, name), bytes);
  }
  void Run(int regionIndex, int reset) {
    run_.regionIndex = regionIndex;
    run_.resetRegionDefaults = reset;
    InstallRegionDefaults(run_, UnjournaledFiles());
  }

  TempDir dir_;
  InstallContext run_;  // the program folder is dir_'s "Prog" unless a case moves it
};

// The step acts on names that hold _2d and end in .def, letter case aside: reset removes the
// user's FRAME_2D.DEF. beam2d.def lacks the underscore and beam_2d.txt the extension, so both stay
// the user's in all four rows; beam_2d_metric.def shows that text may follow _2d.
TEST_F(RegionDefaults, KeepAndResetModesWithAndWithoutTheRegionFolder) {
  const std::string users =
      "FRAME_2D.DEF=user frame beam2d.def=user beam_2d.txt=user my_2d.def=user mine steel_2d.def=user steel";
  struct Case {
    // Zero keeps the installed files and adds just the missing ones; 1 and -3 both reset. The -3
    // row has no set for its region, and the user's defaults are deleted all the same.
    int reset;
    bool shipped;
    const char* expected;
  } cases[] = {
      {0, true,
       "FRAME_2D.DEF=user frame beam2d.def=user beam_2d.txt=user beam_2d_metric.def=shipped metric "
       "my_2d.def=user mine steel_2d.def=user steel wood_2d.def=shipped wood"},
      {0, false, users.c_str()},
      {1, true,
       "beam2d.def=user beam_2d.txt=user beam_2d_metric.def=shipped metric steel_2d.def=shipped steel "
       "wood_2d.def=shipped wood"},
      {-3, false, "beam2d.def=user beam_2d.txt=user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reset " << c.reset << (c.shipped ? ", shipped" : ", none shipped"));
    TempDir dir;
    run_.programDir = dir / "Prog\\";
    MakeDirectory(dir / "Prog");
    for (const char* name : {"FRAME_2D.DEF=user frame", "beam2d.def=user", "beam_2d.txt=user",
                             "my_2d.def=user mine", "steel_2d.def=user steel"}) {
      const std::string entry = name;
      const std::size_t eq = entry.find('=');
      WriteBytes(dir / ("Prog/" + entry.substr(0, eq)), entry.substr(eq + 1));
    }
    const std::string canada = dir / "Prog/kelm__region_defaults/CANADA/";
    MakeDirectory(canada);  // another region's set is never used
    WriteBytes(canada + "canada_2d.def", "canada");
    if (c.shipped) {
      const std::string set = dir / "Prog/kelm__region_defaults/BRITAIN/";
      MakeDirectory(set);
      WriteBytes(set + "steel_2d.def", "shipped steel");
      WriteBytes(set + "wood_2d.def", "shipped wood");
      WriteBytes(set + "beam_2d_metric.def", "shipped metric");
      // Must not arrive: in reset mode a copy would turn the user's beam2d.def into "shipped".
      WriteBytes(set + "beam2d.def", "shipped");
      WriteBytes(set + "readme.txt", "shipped");
    }

    Run(2, c.reset);

    EXPECT_EQ(FolderContents(dir / "Prog"), c.expected);
  }
}

// The index has to be checked before anything is deleted: with reset 1, a late check would already
// have lost steel_2d.def. Falling back to index 0, UNITED_STATES, would show as "shipped".
TEST_F(RegionDefaults, RegionIndexOutsideTheTableChangesNothingInEitherMode) {
  WriteBytes(Prog("steel_2d.def"), "user steel");
  Ship("UNITED_STATES", "steel_2d.def", "shipped");
  for (int index : {-1, 9, 1000})
    for (int reset : {0, 1}) {
      Run(index, reset);
      EXPECT_EQ(FolderContents(Prog("")), "steel_2d.def=user steel") << index << " " << reset;
    }
}

TEST_F(RegionDefaults, TheIndexChoosesTheRegionFolder) {
  Ship("CANADA", "a_2d.def", "canada");
  Ship("MEXICO", "a_2d.def", "mexico");
  Ship("MEXICO", "m_2d.def", "mexico");
  Ship("SAUDI_ARABIA", "s_2d.def", "saudi");

  // 7 is MEXICO: a_2d.def lies in two sets with different bytes, so its content tells which one
  // was used.
  Run(7, 0);

  EXPECT_EQ(FolderContents(Prog("")), "a_2d.def=mexico m_2d.def=mexico");
}

TEST_F(RegionDefaults, ReadOnlyInstalledAndShippedFilesInBothModes) {
  struct Case {
    int reset;
    const char* expected;
  } cases[] = {
      {0, "old_2d.def=user old steel_2d.def=user steel wood_2d.def=shipped wood"},
      {1, "steel_2d.def=shipped steel wood_2d.def=shipped wood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset);
    TempDir dir;
    run_.programDir = dir / "Prog\\";
    const std::string set = dir / "Prog/kelm__region_defaults/UNITED_STATES/";
    MakeDirectory(set);
    WriteBytes(dir / "Prog/steel_2d.def", "user steel");
    WriteBytes(dir / "Prog/old_2d.def", "user old");  // not shipped: only reset mode removes it
    WriteBytes(set + "steel_2d.def", "shipped steel");
    WriteBytes(set + "wood_2d.def", "shipped wood");
    for (const std::string& p :
         {dir / "Prog/steel_2d.def", dir / "Prog/old_2d.def", set + "steel_2d.def", set + "wood_2d.def"})
      SetReadOnly(p, true);

    Run(0, c.reset);

    EXPECT_EQ(FolderContents(dir / "Prog"), c.expected);
    // In keep mode too the flag goes from steel_2d.def, although its bytes stay. wood_2d.def comes
    // from a read-only source, and a plain copy would carry that flag along.
    EXPECT_FALSE(IsReadOnly(dir / "Prog/steel_2d.def"));
    EXPECT_FALSE(IsReadOnly(dir / "Prog/wood_2d.def"));
  }
}

// A Windows search for *.def can also return a .defx file, because its 8.3 short name ends in
// .DEF. Reset mode covers both uses of the names: a_2d.defx must survive the deleting, and
// b_2d.defx must not be copied.
TEST_F(RegionDefaults, NamesThatOnlyShortNamesMatchArePassedOver) {
  WriteBytes(Prog("a_2d.defx"), "user");
  Ship("UNITED_STATES", "b_2d.defx", "shipped");
  Ship("UNITED_STATES", "c_2d.def", "shipped");
  LooseSearchOps loose;

  Run(0, 1);

  EXPECT_EQ(FolderContents(Prog("")), "a_2d.defx=user c_2d.def=shipped");
}

TEST_F(RegionDefaults, FailedFileOperationsLeaveTheirFileAndTheStepGoesOn) {
  // Reset mode, no default file can be deleted: the shipped ones are still
  // copied over, and the others stay.
  WriteBytes(Prog("steel_2d.def"), "user steel");
  WriteBytes(Prog("my_2d.def"), "user mine");
  Ship("UNITED_STATES", "steel_2d.def", "shipped steel");
  {
    FaultFileOps faults;
    // Fails from the first call onwards, because a sharing violation that came once could be
    // waited out by a retry.
    faults.FailOperation("DeleteFileA", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_SHARING_VIOLATION);
    Run(0, 1);
  }
  EXPECT_EQ(FolderContents(Prog("")), "my_2d.def=user mine steel_2d.def=shipped steel");

  // Keep mode, one copy fails: the other file still comes in.
  Ship("CANADA", "x_2d.def", "x");
  Ship("CANADA", "y_2d.def", "y");
  {
    FaultFileOps faults;
    // The rename is what puts a finished copy in place, so failing it once loses one file.
    faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
    Run(1, 0);
  }
  const std::string installed = FolderContents(Prog(""));
  const std::string base = "my_2d.def=user mine steel_2d.def=shipped steel";
  // The order of the copies is left open, so either file may be the one that failed. Both present
  // would fail the check too: the full disk must not be retried into a success.
  EXPECT_TRUE(installed == base + " x_2d.def=x" || installed == base + " y_2d.def=y") << installed;
}

}  // namespace
