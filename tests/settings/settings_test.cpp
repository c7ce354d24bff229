// The settings file: its rules over the content (which lines are keys, what
// an empty value is, what is rewritten and appended, which folders the run
// takes from it) and the file around them (read whole, written once and only
// through a replacement, never created, never left half written).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileapi.h"
#include "settings/install_context.h"
#include "settings/program_settings.h"
#include "settings/settings_text.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// The settings file is tested at two levels. The table of cases feeds content to
// ProcessSettingsBytes and compares the resulting bytes, the folder fields and whether a region
// line was found. The SettingsFile fixture puts a real file in a temporary folder, reads it
// through ReadProgramSettings and copies the fields into its run, while FaultFileOps records or
// fails the file operations underneath. Expected fields start from those of a run without folders
// and list only the differences. A value the read fills in goes to the file but not into the
// fields of the same run.
const std::string kProgramDir = "C:\\Kelm\\";

// The fields of a run that takes no folder from the settings file.
SettingsFields NoFolderFields(const std::string& programDir) {
  // The shape folder stays empty and the three library paths are bare file names, while the wood,
  // redesign and load-combination folders lie in the program folder. The folder passed in must end
  // in a separator, as the names are simply joined on.
  SettingsFields f;
  f.legacyShapeDbPath = "kelmdb32.fil";
  f.movingLoadLibPath = "ml_lib32.fil";
  f.spectraLibPath = "rspect32.fil";
  f.woodDbDir = programDir;
  f.redesignListDir = programDir + "kelm__redesign_lists\\";
  f.lcListDir = programDir + "kelm__LC_lists\\";
  return f;
}

// Gives a pointer into the caller's object, so a table row can name a field as text and the caller
// can assign through it.
std::string* FieldNamed(SettingsFields& f, const std::string& name) {
  if (name == "shapeDbDir") return &f.shapeDbDir;
  if (name == "legacyShapeDbPath") return &f.legacyShapeDbPath;
  if (name == "movingLoadLibPath") return &f.movingLoadLibPath;
  if (name == "spectraLibPath") return &f.spectraLibPath;
  if (name == "woodDbDir") return &f.woodDbDir;
  if (name == "redesignListDir") return &f.redesignListDir;
  if (name == "lcListDir") return &f.lcListDir;
  ADD_FAILURE() << "no field " << name;
  // A misspelled name fails the test, yet the caller still gets a string to write to and needs no
  // null check.
  static std::string none;
  return &none;
}

using FieldValues = std::vector<std::pair<std::string, std::string>>;

// Applies the named changes on top of the defaults for kProgramDir, so a case without changes
// expects exactly the defaults.
SettingsFields FieldsWith(const FieldValues& changed) {
  SettingsFields f = NoFolderFields(kProgramDir);
  for (const auto& [name, value] : changed) *FieldNamed(f, name) = value;
  return f;
}

// Comparing field by field makes a failure name the field that differs.
void ExpectFields(const SettingsFields& actual, const SettingsFields& expected) {
  EXPECT_EQ(actual.shapeDbDir, expected.shapeDbDir);
  EXPECT_EQ(actual.legacyShapeDbPath, expected.legacyShapeDbPath);
  EXPECT_EQ(actual.movingLoadLibPath, expected.movingLoadLibPath);
  EXPECT_EQ(actual.spectraLibPath, expected.spectraLibPath);
  EXPECT_EQ(actual.woodDbDir, expected.woodDbDir);
  EXPECT_EQ(actual.redesignListDir, expected.redesignListDir);
  EXPECT_EQ(actual.lcListDir, expected.lcListDir);
}

struct RulesCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string input;
  // Index of the region to write: 0 UNITED_STATES, 1 CANADA, 2 BRITAIN, 3 EUROPE, 4 INDIA, 5
  // AUSTRALIA, 6 NEW_ZEALAND, 8 SAUDI_ARABIA. With -1 or 9 nothing is written or appended.
  std::int32_t region;
  // Any value but 0 counts as set; one case uses 7.
  std::int32_t reset;
  // Untouched lines keep their bytes, including bare line feeds. An appended region goes to the
  // end of the file, even behind another section, and gets a line break before it if the content
  // does not end in a line feed. An empty file therefore begins with an empty line.
  std::string output;
  // An empty setting that gets filled in does not appear here, since this run still uses the
  // default for it.
  FieldValues fields;  // those that differ from a run without folders
  // True when the product's section of the input has a region line, even one without an equals
  // sign. It stays false when the region is only appended, or stands in a later section.
  bool defaultRegionPresent;
};

std::vector<RulesCase> RulesCases() {
  const std::string P = kProgramDir;
  // 303 characters, beyond the classic Windows path limit of 260, to show that a long value is not
  // cut.
  const std::string longFolder = "S:\\" + std::string(300, 'd');
  // 258 characters, of which the first eight are enough for the key to be recognised.
  const std::string longKey = "SAVEPATH" + std::string(250, 'x');
  // Two rules are easy to miss in these cases. Whether a value is empty is judged after the last
  // equals sign, but a stored value starts after the first: C:\a=b is kept whole, whereas C:\a=
  // counts as empty and gets the default appended. And a later line replaces an earlier value only
  // if it stores one itself, so SHAPE=A: survives an empty SHAPE= that follows it.
  return {
      {"KeysAreRecognisedOnlyByTheirTestedPositions",
       "[KELM]\r\nSHAPExyz=\r\nRxxPAth=\r\nrunpath=\r\nAUtoSAVe=\r\nSECTIONS=\r\nSAVEPATH=\r\nSCRATCH=\r\n"
       "STAADPATH=\r\nDXFPATH=\r\nBIMPATH=\r\n SHAPE=\r\nRPA=\r\nSHAP=\r\nAUTO=\r\nDefaultRegion=X\r\n",
       0, 0,
       "[KELM]\r\nSHAPExyz=" + P + "\r\nRxxPAth=" + P + "\r\nrunpath=" + P + "\r\nAUtoSAVe=" + P +
           "\r\nSECTIONS=" + P + "\r\nSAVEPATH=" + P + "\r\nSCRATCH=" + P + "\r\nSTAADPATH=" + P +
           "\r\nDXFPATH=" + P + "\r\nBIMPATH=" + P +
           "\r\n SHAPE=\r\nRPA=\r\nSHAP=\r\nAUTO=\r\nDefaultRegion=X\r\n",
       {}, true},
      {"BlanksAndTabsAloneAreAnEmptyValueAndAreReplaced",
       "[KELM]\r\nSHAPE=   \r\nSCRATCH=\t \t\r\nDefaultRegion=CANADA\r\n", 0, 0,
       "[KELM]\r\nSHAPE=" + P + "\r\nSCRATCH=" + P + "\r\nDefaultRegion=CANADA\r\n", {}, true},
      {"EmptyFolderSettingsAreFilledButThisRunUsesNoFolder",
       "[KELM]\r\nSHAPE=\r\nMLPATH=\r\nSPECTRA=\r\nWOODPATH=\r\nDESIGNLISTPATH=\r\nLCPATH=\r\nDefaultRegion=\r\n",
       0, 0,
       "[KELM]\r\nSHAPE=" + P + "\r\nMLPATH=" + P + "\r\nSPECTRA=" + P + "\r\nWOODPATH=" + P +
           "\r\nDESIGNLISTPATH=" + P + "kelm__redesign_lists\\\r\nLCPATH=" + P +
           "kelm__LC_lists\\\r\nDefaultRegion=UNITED_STATES\r\n",
       {}, true},
      {"StoredFoldersEndInASeparatorAndGiveTheFields",
       "[KELM]\r\nSHAPE=C:\\Data\r\nWOODPATH=W:\\Wood\\\r\nMLPATH=D:\r\nSPECTRA=S:\\Spec \t \r\n"
       "DESIGNLISTPATH=R:\\lists\r\nLCPATH= L:\\lc\r\nDefaultRegion=INDIA\r\n",
       0, 0,
       "[KELM]\r\nSHAPE=C:\\Data\r\nWOODPATH=W:\\Wood\\\r\nMLPATH=D:\r\nSPECTRA=S:\\Spec \t \r\n"
       "DESIGNLISTPATH=R:\\lists\r\nLCPATH= L:\\lc\r\nDefaultRegion=INDIA\r\n",
       {{"shapeDbDir", "C:\\Data\\"},
        {"legacyShapeDbPath", "C:\\Data\\\\kelmdb32.fil"},
        {"woodDbDir", "W:\\Wood\\"},
        {"movingLoadLibPath", "D:\\ml_lib32.fil"},
        {"spectraLibPath", "S:\\Spec\\\\rspect32.fil"},
        {"redesignListDir", "R:\\lists\\"},
        {"lcListDir", " L:\\lc\\"}},
       true},
      {"AnEqualsSignInsideTheValue",
       "[KELM]\r\nSHAPE=C:\\a=b\r\nMLPATH=C:\\a=\r\nSPECTRA=C:\\a=  \r\nDefaultRegion=X\r\n", 0, 0,
       "[KELM]\r\nSHAPE=C:\\a=b\r\nMLPATH=C:\\a=" + P + "\r\nSPECTRA=C:\\a=" + P + "\r\nDefaultRegion=X\r\n",
       {{"shapeDbDir", "C:\\a=b\\"}, {"legacyShapeDbPath", "C:\\a=b\\\\kelmdb32.fil"}}, true},
      {"OnlyTheFirstProductSectionIsRead",
       "[Other]\r\nSHAPE=\r\n[KELM-2D]\r\nMLPATH=D:\\Libs\r\n[Paths]\r\nSHAPE=\r\n"
       "[kelm]\r\nSPECTRA=\r\nSHAPE=E:\\x\r\nDefaultRegion=CANADA\r\n",
       0, 0,
       "[Other]\r\nSHAPE=\r\n[KELM-2D]\r\nMLPATH=D:\\Libs\r\n[Paths]\r\nSHAPE=\r\n"
       "[kelm]\r\nSPECTRA=\r\nSHAPE=E:\\x\r\nDefaultRegion=CANADA\r\nDefaultRegion=UNITED_STATES\r\n",
       {{"movingLoadLibPath", "D:\\Libs\\\\ml_lib32.fil"}}, false},
      {"AnyLineOpeningWithABracketEndsTheSection", "[KELM]\r\nSHAPE=\r\n[\r\nMLPATH=\r\n", 0, 0,
       "[KELM]\r\nSHAPE=" + P + "\r\n[\r\nMLPATH=\r\nDefaultRegion=UNITED_STATES\r\n", {}, false},
      {"EmptyLinesArePassedOver", "[KELM]\r\n\r\nWOODPATH=\r\n\r\n\nLCPATH=L:\r\n\r\n", 1, 0,
       "[KELM]\r\n\r\nWOODPATH=" + P + "\r\n\r\n\nLCPATH=L:\r\n\r\nDefaultRegion=CANADA\r\n",
       {{"lcListDir", "L:"}}, false},
      {"TheLastLineNeedsNoLineBreak", "[KELM]\r\nDESIGNLISTPATH=", 0, 0,
       "[KELM]\r\nDESIGNLISTPATH=" + P + "kelm__redesign_lists\\\r\nDefaultRegion=UNITED_STATES\r\n", {},
       false},
      {"BareLineFeedsAreKept", "[KELM]\nSHAPE=\nx=1", 0, 0,
       "[KELM]\nSHAPE=" + P + "\nx=1\r\nDefaultRegion=UNITED_STATES\r\n", {}, false},
      {"AFileEndingInALineFeedGetsNoExtraBreak", "[KELM]\nSHAPE=Q:\n", 4, 0,
       "[KELM]\nSHAPE=Q:\nDefaultRegion=INDIA\r\n",
       {{"shapeDbDir", "Q:"}, {"legacyShapeDbPath", "Q:\\kelmdb32.fil"}}, false},
      {"AnEmptyFileGetsAnEmptyLineAndTheRegion", "", 0, 0, "\r\nDefaultRegion=UNITED_STATES\r\n", {},
       false},
      {"TheResetFlagRewritesTheRegion", "[KELM]\r\nDefaultRegion=CANADA\r\nSHAPE=Z:\r\n", 3, 1,
       "[KELM]\r\nDefaultRegion=EUROPE\r\nSHAPE=Z:\r\n",
       {{"shapeDbDir", "Z:"}, {"legacyShapeDbPath", "Z:\\kelmdb32.fil"}}, true},
      // A shorter value: reading goes on right after it, at the same line's break.
      {"ReadingGoesOnAfterAShorterValue", "[KELM]\r\nDefaultRegion=SAUDI_ARABIA\r\nSHAPE=\r\n", 1, 1,
       "[KELM]\r\nDefaultRegion=CANADA\r\nSHAPE=" + P + "\r\n", {}, true},
      {"TheResetFlagReplacesTrailingBlanksToo", "[KELM]\r\nDefaultRegion=CANADA  \r\n", 3, 7,
       "[KELM]\r\nDefaultRegion=EUROPE\r\n", {}, true},
      {"WithoutTheResetFlagTheRegionStays", "[KELM]\r\nDefaultRegion=CANADA\r\n", 3, 0,
       "[KELM]\r\nDefaultRegion=CANADA\r\n", {}, true},
      {"AnEmptyRegionIsFilled", "[KELM]\r\ndefaultregion=\r\n", 8, 0,
       "[KELM]\r\ndefaultregion=SAUDI_ARABIA\r\n", {}, true},
      {"KeysMatchInEitherCase", "[kElM]\r\nshape=D:\r\ndesignlistpath=\r\nLcPaTh=\r\n", 0, 0,
       "[kElM]\r\nshape=D:\r\ndesignlistpath=" + P + "kelm__redesign_lists\\\r\nLcPaTh=" + P +
           "kelm__LC_lists\\\r\nDefaultRegion=UNITED_STATES\r\n",
       {{"shapeDbDir", "D:"}, {"legacyShapeDbPath", "D:\\kelmdb32.fil"}}, false},
      {"TheUnderscoreOfRfJstMustMatch", "[KELM]\r\nRF_JST=\r\nrf_jst=\r\nRFXJST=\r\nRF-JST=\r\nDefaultRegion=X\r\n",
       0, 0, "[KELM]\r\nRF_JST=" + P + "\r\nrf_jst=" + P + "\r\nRFXJST=\r\nRF-JST=\r\nDefaultRegion=X\r\n", {},
       true},
      {"TheRedesignKeyMayHaveFurtherLetters",
       "[KELM]\r\nDesignListPathOld=R:\\lists\r\nDESIGNLISTPATHS=\r\nDESIGNLISTPAT=\r\nDefaultRegion=X\r\n", 0, 0,
       "[KELM]\r\nDesignListPathOld=R:\\lists\r\nDESIGNLISTPATHS=" + P +
           "kelm__redesign_lists\\\r\nDESIGNLISTPAT=\r\nDefaultRegion=X\r\n",
       {{"redesignListDir", "R:\\lists\\"}}, true},
      {"ALaterStoredValueReplacesAnEarlierOneButALineThatStoresNothingDoesNot",
       "[KELM]\r\nSHAPE=A:\r\nSHAPE=\r\nSHAPE\r\nWOODPATH=W1\r\nWOODPATH=W2\\\r\nDefaultRegion=X\r\n", 0, 0,
       "[KELM]\r\nSHAPE=A:\r\nSHAPE=" + P + "\r\nSHAPE\r\nWOODPATH=W1\r\nWOODPATH=W2\\\r\nDefaultRegion=X\r\n",
       {{"shapeDbDir", "A:"}, {"legacyShapeDbPath", "A:\\kelmdb32.fil"}, {"woodDbDir", "W2\\"}}, true},
      {"AForwardSlashEndsAFolder", "[KELM]\r\nSHAPE=/data/kelm/\r\nDefaultRegion=X\r\n", 0, 0,
       "[KELM]\r\nSHAPE=/data/kelm/\r\nDefaultRegion=X\r\n",
       {{"shapeDbDir", "/data/kelm/"}, {"legacyShapeDbPath", "/data/kelm/\\kelmdb32.fil"}}, true},
      {"AKeyLineWithoutEqualsSignIsPassedOver", "[KELM]\r\nSHAPE\r\nMLPATH D:\\x\r\nDefaultRegion=X\r\n", 0, 0,
       "[KELM]\r\nSHAPE\r\nMLPATH D:\\x\r\nDefaultRegion=X\r\n", {}, true},
      {"ASectionWithoutRegionGetsItAtTheEndOfTheFile", "[KELM]\r\nSHAPE=C:\\D\r\n[Other]\r\nx=1", 0, 0,
       "[KELM]\r\nSHAPE=C:\\D\r\n[Other]\r\nx=1\r\nDefaultRegion=UNITED_STATES\r\n",
       {{"shapeDbDir", "C:\\D\\"}, {"legacyShapeDbPath", "C:\\D\\\\kelmdb32.fil"}}, false},
      {"WithoutAProductSectionNothingIsRewrittenButTheRegionIsAppended",
       "[KEL]\r\nSHAPE=\r\n x[KELM]\r\nSHAPE=\r\n[KEL", 5, 1,
       "[KEL]\r\nSHAPE=\r\n x[KELM]\r\nSHAPE=\r\n[KEL\r\nDefaultRegion=AUSTRALIA\r\n", {}, false},
      {"AnInvalidRegionIsNeitherWrittenNorAppended", "[KELM]\r\nDefaultRegion=\r\nSHAPE=\r\n", 9, 1,
       "[KELM]\r\nDefaultRegion=\r\nSHAPE=" + P + "\r\n", {}, true},
      {"ANegativeRegionAppendsNothing", "[KELM]\r\nSHAPE=\r\n", -1, 0, "[KELM]\r\nSHAPE=" + P + "\r\n", {},
       false},
      {"LongLinesAreReadWhole",
       "[KELM]\r\nSPECTRA=" + longFolder + "\r\n" + longKey + "=   \r\nDefaultRegion=" + std::string(200, ' ') +
           "\r\n",
       6, 0,
       "[KELM]\r\nSPECTRA=" + longFolder + "\r\n" + longKey + "=" + P + "\r\nDefaultRegion=NEW_ZEALAND\r\n",
       {{"spectraLibPath", longFolder + "\\\\rspect32.fil"}}, true},
      {"ARegionLineWithoutEqualsSignStaysWithoutReset", "[KELM]\r\nDefaultRegion\r\n", 2, 0,
       "[KELM]\r\nDefaultRegion\r\n", {}, true},
      {"ARegionLineWithoutEqualsSignGainsTheValueOnReset",
       "[KELM]\r\nDefaultRegion\r\nDefaultRegion  \r\nDefaultRegionX\r\n", 2, 1,
       "[KELM]\r\nDefaultRegion=BRITAIN\r\nDefaultRegion  =BRITAIN\r\nDefaultRegionX=BRITAIN\r\n", {}, true},
  };
}

// GoogleTest finds this function by the argument's type and prints the case's name in place of the
// raw contents of the struct.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class SettingsRules : public ::testing::TestWithParam<RulesCase> {};

TEST_P(SettingsRules, GiveTheContentAndFields) {
  const RulesCase& c = GetParam();
  // Works on bytes alone, so no file or temporary folder is needed for the rules.
  const SettingsOutcome out = ProcessSettingsBytes(c.input, kProgramDir, c.region, c.reset);
  EXPECT_EQ(out.bytes, c.output);
  ExpectFields(out.fields, FieldsWith(c.fields));
  EXPECT_EQ(out.defaultRegionPresent, c.defaultRegionPresent);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsRules, ::testing::ValuesIn(RulesCases()),
                         [](const ::testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

TEST(SettingsRulesLongPaths, ADefaultLongerThanAPathIsNotWrittenAndFieldsAreNotCut) {
  // With this program folder the settings file's own path still fits, but
  // the redesign list folder does not.
  const std::string programDir = "C:\\" + std::string(976, 'p') + "\\";
  // Three characters for the drive, 976 letters and the closing backslash.
  ASSERT_EQ(programDir.size(), 980u);
  const std::string in = "[KELM]\r\nDESIGNLISTPATH=\r\nLCPATH=\r\nDefaultRegion=X\r\n";
  const SettingsOutcome out = ProcessSettingsBytes(in, programDir, 0, 0);
  // The redesign folder would be 980 + 21 = 1001 characters and its line stays empty. The
  // load-combination folder, at 980 + 15 = 995, still fits and is written.
  EXPECT_EQ(out.bytes, "[KELM]\r\nDESIGNLISTPATH=\r\nLCPATH=" + programDir + "kelm__LC_lists\\\r\nDefaultRegion=X\r\n");
  ExpectFields(out.fields, NoFolderFields(programDir));
  // The length limit holds for what goes into the file only; the field keeps the full default.
  EXPECT_EQ(out.fields.redesignListDir.size(), 1001u);
}

// ---- the file ----

class SettingsFile : public ::testing::Test {
 protected:
  // The temporary folder's path ends in a separator, as the program folder must, because defaults
  // are built by joining names to it.
  void SetUp() override { run_.programDir = dir_.path(); }

  std::string Path() const { return dir_ / "kelm2dw.ini"; }

  // Reads the settings file for the test's run; the fields it gives go into
  // the run. False when it gives none.
  bool Read() {
    const std::optional<SettingsFields> fields =
        ReadProgramSettings(UnjournaledFiles(), run_.programDir, run_.regionIndex, run_.resetRegionDefaults);
    // Assigns only the settings part of the run, so its program folder, region and reset flag stay
    // as the test set them. When the read gives nothing, the earlier fields stay too.
    if (fields) static_cast<SettingsFields&>(run_) = *fields;
    return fields.has_value();
  }

  void ExpectContextFields(const SettingsFields& expected) const { ExpectFields(run_, expected); }

  TempDir dir_;
  InstallContext run_;  // the test's run: the settings file's fields go into it
};

// Looks for the exact operation name among those recorded so far, whatever file they were on.
bool Called(const FaultFileOps& ops, const std::string& name) {
  const auto& t = ops.trace();
  return std::find(t.begin(), t.end(), name) != t.end();
}

TEST_F(SettingsFile, IsRewrittenOnceByteForByteWithNoTemporaryFileLeft) {
  const std::string P = dir_.path();
  WriteBytes(Path(), "; product settings\r\n[KELM-2D]\r\nSHAPE=C:\\Data\r\nMLPATH=\r\nLCPATH=  \r\n"
                     "DefaultRegion=CANADA\r\n[Window]\r\nSHAPE=\r\n");
  // Region 3 with the reset flag turns the stored CANADA into EUROPE.
  run_.regionIndex = 3;
  run_.resetRegionDefaults = 1;
  // Without a fault set, the object only records the operations of the read.
  FaultFileOps ops;
  Read();
  EXPECT_EQ(ReadBytes(Path()), "; product settings\r\n[KELM-2D]\r\nSHAPE=C:\\Data\r\nMLPATH=" + P +
                                   "\r\nLCPATH=" + P + "kelm__LC_lists\\\r\nDefaultRegion=EUROPE\r\n"
                                   "[Window]\r\nSHAPE=\r\n");
  EXPECT_EQ(ListFolder(dir_.path()), "kelm2dw.ini");
  // Three lines change, yet one rename puts them all in place, so no half-updated file is ever
  // visible under the name.
  EXPECT_EQ(std::count(ops.trace().begin(), ops.trace().end(), "MoveFileExA"), 1);
  // Only SHAPE held a value. MLPATH and LCPATH were filled by this very read, so their fields keep
  // the defaults.
  SettingsFields expected = NoFolderFields(P);
  expected.shapeDbDir = "C:\\Data\\";
  expected.legacyShapeDbPath = "C:\\Data\\\\kelmdb32.fil";
  ExpectContextFields(expected);
}

TEST_F(SettingsFile, UnchangedContentIsNotWritten) {
  // No value is empty and the region is there, so the rules give back the same bytes.
  const std::string content = "[KELM]\r\nWOODPATH=W:\\\r\nDefaultRegion=CANADA\r\n";
  WriteBytes(Path(), content);
  // Created after the test's own WriteBytes, so that write cannot show up among the recorded
  // operations.
  FaultFileOps ops;
  Read();
  EXPECT_EQ(ReadBytes(Path()), content);
  EXPECT_FALSE(Called(ops, "WriteFile"));
  EXPECT_FALSE(Called(ops, "MoveFileExA"));
  EXPECT_EQ(run_.woodDbDir, "W:\\");
}

TEST_F(SettingsFile, NoFileCreatesNothingAndFieldsTakeTheirDefaults) {
  run_.regionIndex = 2;
  // A missing file is no error: the read gives the default fields and the run goes on.
  EXPECT_TRUE(Read());
  // A region is set, but it is appended only to a file that exists.
  EXPECT_EQ(ListFolder(dir_.path()), "");
  ExpectContextFields(NoFolderFields(dir_.path()));
}

TEST_F(SettingsFile, ReadOnlyFileIsMadeNormalAndRewritten) {
  WriteBytes(Path(), "[KELM]\r\nSHAPE=\r\n");
  SetReadOnly(Path(), true);
  Read();
  EXPECT_EQ(ReadBytes(Path()), "[KELM]\r\nSHAPE=" + dir_.path() + "\r\nDefaultRegion=UNITED_STATES\r\n");
  // The flag is not put back after the rewrite.
  EXPECT_FALSE(IsReadOnly(Path()));
  EXPECT_EQ(ListFolder(dir_.path()), "kelm2dw.ini");
}

TEST_F(SettingsFile, TheNameMatchesInAnyCaseAndKeepsItsCaseOnDisk) {
  // The file is made in upper case while the read asks for kelm2dw.ini. The appended region forces
  // a rewrite, so the rename is what has to preserve the spelling on disk.
  WriteBytes(dir_ / "KELM2DW.INI", "[KELM]\r\nMLPATH=M:\r\n");
  Read();
  EXPECT_EQ(ListFolder(dir_.path()), "KELM2DW.INI");
  EXPECT_EQ(ReadBytes(dir_ / "KELM2DW.INI"), "[KELM]\r\nMLPATH=M:\r\nDefaultRegion=UNITED_STATES\r\n");
  EXPECT_EQ(run_.movingLoadLibPath, "M:\\ml_lib32.fil");
}

TEST_F(SettingsFile, AFailedWriteLeavesTheFileAsItWas) {
  const std::string content = "[KELM]\r\nSHAPE=C:\\Data\r\nSPECTRA=\r\n";
  struct Fault {
    const char* operation;
    std::string file;
  };
  // The new content is written to a temporary file, then renamed over the
  // settings file.
  const std::string temp = TempFileFor("kelm2dw.ini");
  // The faults follow the order of the write: create, write, flush and close the temporary file,
  // then rename it. Matching on the file as well as the operation lets the opening and closing of
  // the settings file itself succeed, so the read gets through.
  for (const Fault& f : {Fault{"CreateFileA", temp}, Fault{"WriteFile", temp}, Fault{"FlushFileBuffers", temp},
                         Fault{"CloseHandle", temp}, Fault{"MoveFileExA", "kelm2dw.ini"}}) {
    SCOPED_TRACE(std::string(f.operation) + " on " + f.file);
    WriteBytes(Path(), content);
    {
      FaultFileOps ops;
      ops.FailOn(f.operation, f.file);
      Read();
      // Confirms that the planned step was reached and failed exactly once.
      EXPECT_EQ(ops.faults(), 1);
    }
    EXPECT_EQ(ReadBytes(Path()), content);
    EXPECT_EQ(ListFolder(dir_.path()), "kelm2dw.ini");
    // The run goes on with what was read.
    EXPECT_EQ(run_.shapeDbDir, "C:\\Data\\");
    // The empty SPECTRA gives the default name, just as it would after a successful write.
    EXPECT_EQ(run_.spectraLibPath, "rspect32.fil");
  }
}

// A settings file that is there but cannot be read whole stops the run
// before anything changes: its attributes, bytes and time stay, and nothing
// is written.
TEST_F(SettingsFile, AFileThatCannotBeReadChangesNothingAndStopsTheRun) {
  const std::string content = "[KELM]\r\nSHAPE=C:\\Data\r\nSPECTRA=\r\n";
  for (const PlannedFault& f : WholeReadFaults()) {
    // The read-only round matters because a rewrite makes such a file normal; that must not happen
    // before the content has been read whole.
    for (const bool readOnly : {false, true}) {
      SCOPED_TRACE(std::string(f.what) + (readOnly ? ", read-only file" : ""));
      WriteBytes(Path(), content);
      // A fixed time makes any later write to the file visible in the comparison of states.
      SetWriteTime(Path(), 1000);
      if (readOnly) SetReadOnly(Path(), true);
      const auto before = FolderStates(dir_.path());
      {
        FaultFileOps ops;
        ops.FailOperation(f.operation, 1, f.mode, f.error);
        EXPECT_FALSE(Read());
        // At least one and not exactly one, as a fault may be met again when the operation is
        // repeated.
        EXPECT_GE(ops.faults(), 1);
        EXPECT_FALSE(Called(ops, "SetFileAttributesA"));
        EXPECT_FALSE(Called(ops, "WriteFile"));
      }
      EXPECT_EQ(StateDifferences(before, FolderStates(dir_.path())), "");
      // Without this the next round's WriteBytes would meet a read-only file.
      SetReadOnly(Path(), false);
    }
  }
}

TEST_F(SettingsFile, AFolderOfThatNameIsLeftAloneAndStopsTheRun) {
  // A folder under the settings file's name is not taken for a missing file, which would have let
  // the run go on.
  MakeDirectory(Path());
  EXPECT_FALSE(Read());
  EXPECT_TRUE(IsDirectory(Path()));
  EXPECT_EQ(ListFolder(dir_.path()), "kelm2dw.ini");
}

TEST_F(SettingsFile, ASettingsPathTooLongIsNotTouched) {
  // The folder alone is over 990 characters, and the file name adds another 11.
  run_.programDir = dir_.path() + std::string(990, 'a') + "\\";
  FaultFileOps ops;
  Read();
  // The length is checked before any file operation, so not even an attempt to open the file is
  // made.
  EXPECT_EQ(ops.calls(), 0);
  // Also shows that the read gave fields, since otherwise the run would still hold the ones it
  // started with.
  ExpectContextFields(NoFolderFields(run_.programDir));
}

}  // namespace
