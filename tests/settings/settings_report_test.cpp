// What the settings file's read reports for the run's log: the values it
// filled, the region it wrote or appended, and what became of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fileapi.h"
#include "settings/program_settings.h"
#include "settings/settings_text.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// The tests check what reading the settings file reports, first on content in memory and then on a
// real file in a temporary folder. The filled values are joined into one "key=value;" string, so a
// single comparison covers keys, values and their order. The in-memory cases go through
// ProcessSettingsBytes alone; the file cases go through ReadProgramSettings, which also reports
// the file's fate and the error. Whether that read returns a value tells whether the run may go
// on, and this is separate from whether the file could be written.
std::string Filled(const std::vector<WrittenSetting>& filled) {
  std::string text;
  for (const WrittenSetting& f : filled) text += f.key + "=" + f.value + ";";
  return text;
}

TEST(SettingsReport, NamesTheValuesFilledAndTheRegionWrittenOrAppended) {
  struct Case {
    const char* content;
    // Index of the region to write: 0 gives UNITED_STATES and 3 gives EUROPE, while 12 lies
    // outside the table.
    int region;
    // When not zero, a region already in the file is replaced; with 0 only an empty or absent one
    // is supplied.
    int reset;
    const char* filled;  // key=value; in the order of their lines
    RegionWrite regionWrite;
    const char* regionName;
  };
  // In the first case RESPATH is empty and LCPATH holds only blanks, so both are filled, while
  // SHAPE has a value and is not reported. No region line exists, so region 0 is appended.
  const Case cases[] = {
      {"[KELM]\r\nRESPATH=\r\nSHAPE=D:\\S\r\nLCPATH=  \r\n", 0, 0,
       "RESPATH=C:\\K\\;LCPATH=C:\\K\\kelm__LC_lists\\;", RegionWrite::kAppended, "UNITED_STATES"},
      {"[KELM]\r\nDefaultRegion=\r\n", 3, 0, "", RegionWrite::kWritten, "EUROPE"},
      {"[KELM]\r\nDefaultRegion=CANADA\r\n", 3, 0, "", RegionWrite::kNone, ""},
      {"[KELM]\r\nDefaultRegion=CANADA\r\n", 3, 1, "", RegionWrite::kWritten, "EUROPE"},
      // A region outside the table writes none.
      {"[KELM]\r\nSTAADPATH=\r\n", 12, 1, "STAADPATH=C:\\K\\;", RegionWrite::kNone, ""},
      // Values outside the product's section are not the product's.
      {"[Other]\r\nRESPATH=\r\n[KELM]\r\nDefaultRegion=X\r\n", 0, 0, "", RegionWrite::kNone, ""},
  };
  for (const Case& c : cases) {
    // Region and reset belong in the trace because two cases share the same content and differ
    // only in reset.
    SCOPED_TRACE(c.content + std::string(" region ") + std::to_string(c.region) + " reset " +
                 std::to_string(c.reset));
    const SettingsOutcome o = ProcessSettingsBytes(c.content, "C:\\K\\", c.region, c.reset);
    EXPECT_EQ(Filled(o.filled), c.filled);
    EXPECT_EQ(o.regionWrite, c.regionWrite);
    EXPECT_EQ(o.region, c.regionName);
  }
}

class SettingsFileReport : public ::testing::Test {
 protected:
  std::string Path() const { return dir_ / "kelm2dw.ini"; }
  // Region 3 without reset: a file lacking a region line gets EUROPE, and an existing region is
  // kept.
  bool Read(SettingsReport* report) { return ReadProgramSettings(UnjournaledFiles(), dir_.path(), 3, 0, report).has_value(); }
  TempDir dir_;
};

TEST_F(SettingsFileReport, SaysWhatBecameOfTheFile) {
  // One report serves all three reads, so the last checks also show that a read clears what the
  // previous one filled in.
  SettingsReport report;
  EXPECT_TRUE(Read(&report));
  EXPECT_EQ(report.file, SettingsReport::File::kMissing);
  EXPECT_EQ(report.path, Path());

  WriteBytes(Path(), "[KELM]\r\nMLPATH=\r\n");
  EXPECT_TRUE(Read(&report));
  EXPECT_EQ(report.file, SettingsReport::File::kRewritten);
  EXPECT_EQ(Filled(report.filled), "MLPATH=" + dir_.path() + ";");
  EXPECT_EQ(report.regionWrite, RegionWrite::kAppended);
  EXPECT_EQ(report.region, "EUROPE");

  // The file now holds the folder and region written by the read before, so there is nothing left
  // to change.
  EXPECT_TRUE(Read(&report));
  EXPECT_EQ(report.file, SettingsReport::File::kUnchanged);
  EXPECT_EQ(Filled(report.filled), "");
  EXPECT_EQ(report.regionWrite, RegionWrite::kNone);
}

TEST_F(SettingsFileReport, GivesTheErrorOfAFileThatCannotBeReadOrWritten) {
  struct Fault {
    const char* what;
    const char* operation;
    long n;
    plat::DWORD error;
    // Whether the read still gives fields: a file that cannot be read stops the run, one that
    // cannot be written does not.
    bool runs;
    SettingsReport::File file;
  };
  const Fault faults[] = {
      {"open refused", "CreateFileA", 1, plat::ERROR_ACCESS_DENIED, false, SettingsReport::File::kUnreadable},
      {"read error", "ReadFile", 1, plat::ERROR_READ_FAULT, false, SettingsReport::File::kUnreadable},
      {"the disk is full", "WriteFile", 1, plat::ERROR_DISK_FULL, true, SettingsReport::File::kNotWritten},
      {"the rename is refused", "MoveFileExA", 1, plat::ERROR_ACCESS_DENIED, true, SettingsReport::File::kNotWritten},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // The empty MLPATH gives the read something to write; without it the WriteFile and MoveFileExA
    // faults would never be reached.
    WriteBytes(Path(), "[KELM]\r\nMLPATH=\r\n");
    SettingsReport report;
    {
      FaultFileOps ops;
      // The operation keeps failing from its first call on, so a retry cannot get past the fault.
      ops.FailOperation(f.operation, f.n, FaultFileOps::Mode::kFromThenOn, f.error);
      EXPECT_EQ(Read(&report), f.runs);
    }
    EXPECT_EQ(report.file, f.file);
    EXPECT_EQ(report.error.code, f.error);
  }
}

// A read-only settings file with another name keeps its flag, which is the
// other name's too: it is not written, and the error says why.
TEST_F(SettingsFileReport, AReadOnlySettingsFileWithAnotherNameIsNotWritten) {
  WriteBytes(Path(), "[KELM]\r\nMLPATH=\r\n");
  const std::string other = dir_ / "elsewhere.ini";
  ASSERT_TRUE(plat::CreateHardLinkA(other.c_str(), Path().c_str()));
  // The flag belongs to the file and not to one of its names, so it shows under the other name
  // too.
  SetReadOnly(Path(), true);
  SettingsReport report;
  EXPECT_TRUE(Read(&report));
  EXPECT_EQ(report.file, SettingsReport::File::kNotWritten);
  EXPECT_TRUE(report.error.is(ErrorKind::kHasLinks));
  EXPECT_TRUE(IsReadOnly(other));
  EXPECT_EQ(ReadBytes(other), "[KELM]\r\nMLPATH=\r\n");
  SetReadOnly(Path(), false);
}

}  // namespace
