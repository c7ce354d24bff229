/*
 * Lays a program folder full of staged and user files, runs the converter over it in this process,
 * and asserts what the folder holds afterwards. The row, load and spectrum constants feed both the
 * laying and the checks, so editing one moves input and expectation together, and checks that pick
 * rows by index must still pick the right ones. A scenario chooses the files, the two command-line
 * numbers and the expected outcome. A run uses up staged files, so the sample has to be laid again
 * before another run.
 */
#include "tests/support/sample_installation.h"

#include <gtest/gtest.h>

#include "convert/entry.h"
#include "databases/shape_database.h"
#include "tests/support/library_fixture.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// Last-write times, in seconds from the fixtures' origin.
constexpr long long kOld = 1000;
constexpr long long kNew = 2000;

// Six rows are expected from this pair: the four shipped ones, then MYBEAM1 and MYBEAM2 with the
// mark for 2.0, the highest shipped version. The user's w10x12 drops out because W10X12 matches it
// without regard to case.
const ShapeRows kGenShipped = {{"W8X10", 1, 0}, {"W10X12", 2, 0}, {"W12X14", 3, 2.0}, {"W14X16", 4, 2.0}};
const ShapeRows kGenUser = {{"w10x12", 20, 1.0}, {"MYBEAM1", 21, 1.0}, {"MYBEAM2", 22, 1.0}};
const ShapeRows kAiscShipped = {{"A1", 1, 1.1}, {"A2", 2, 1.1}, {"A3", 3, 1.1}};
// Only OLDUSER1 is expected to migrate, with its own version 0.0, since a1 is A1 in another case.
const ShapeRows kLegacy = {{"a1", 30, 0.0}, {"OLDUSER1", 31, 0.0}};
// Each row meets a different test: A1 is shipped, REF1 is in the reference database, and MYSHAPE
// is in neither, so it alone is carried over.
const ShapeRows kAiscOldUser = {{"A1", 40, 0.9}, {"REF1", 41, 0.9}, {"MYSHAPE", 42, 0.9}};
const ShapeRows kReference = {{"REF1", 50, 0.0}, {"REF2", 51, 0.0}};
const ShapeRows kCanada = {{"C1", 1, 0}};
const ShapeRows kBritish = {{"B1", 1, 0}, {"B2", 2, 0}};
// Databases installed whole.
const ShapeRows kAisiShipped = {{"AISI1", 1, 0}, {"AISI2", 2, 0}};
const ShapeRows kAisiUser = {{"AISI1", 1, 0}};
const ShapeRows kDietrichShipped = {{"D1", 1, 0}};
const ShapeRows kDietrichUser = {{"D1", 1, 0}, {"D2", 2, 0}};
const ShapeRows kWood = {{"2X4", 1, 0}, {"2X6", 2, 0}};

const std::vector<MovingLoad> kLoadsShipped = {Load("HS20", 3, 1), Load("HS25", 4, 2)};
// hs20 gives way to the shipped HS20, so the merged library is HS20, HS25, MYTRUCK. In the spectra
// the dropped name comes second, so the kept user entry is index 0 there and index 1 here.
const std::vector<MovingLoad> kLoadsUser = {Load("hs20", 2, 7), Load("MYTRUCK", 5, 8)};
const std::vector<Spectrum> kSpectraShipped = {Spec("IBC", 5, 1), Spec("UBC", 6, 2)};
const std::vector<Spectrum> kSpectraUser = {Spec("MYSPEC", 4, 9), Spec("ubc", 3, 10)};

// The settings as the user left them: empty values, a blank one, set
// relative folders, and (in the second scenario) a DefaultRegion line.
std::string Settings(SampleScenario scenario) {
  // STAADPATH holds only blanks and has to be filled like an empty value. MLPATH and SPECTRAPATH
  // name one folder without and with the closing backslash, and both libraries lie in it.
  std::string s =
      "[General]\r\nLanguage=EN\r\n\r\n"
      "[KELM-2D]\r\n"
      "RESPATH=\r\n"
      "SHAPEPATH=\r\n"
      "WOODPATH=wood\r\n"
      "MLPATH=libs\r\n"
      "SPECTRAPATH=libs\\\r\n"
      "DESIGNLISTPATH=\r\n"
      "LCPATH=lists\\LC\r\n"
      "STAADPATH=   \r\n";
  if (scenario == SampleScenario::kOldUserCopy) s += "DefaultRegion=CANADA\r\n";
  return s;
}

void Put(const std::string& path, const std::string& bytes, long long time = kOld) {
  WriteBytes(path, bytes);
  // Set after the write, which would itself stamp the file with the current time.
  SetWriteTime(path, time);
}

double Mark(double version) { return CarryOverMark(version); }

ShapeRows CarriedOver(ShapeRows rows, double mark) {
  for (ShapeRow& row : rows) row.version = mark;
  return rows;
}

ShapeRows Concat(ShapeRows a, const ShapeRows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void ExpectBytes(const std::string& path, const std::string& bytes) {
  EXPECT_TRUE(PathExists(path)) << path;
  // Compared inside EXPECT_TRUE so that a failure prints the path and not two binary files.
  EXPECT_TRUE(ReadBytes(path) == bytes) << path;
}

}  // namespace

const std::vector<SampleScenario>& AllSampleScenarios() {
  // A new scenario has to be added here to be found by ScenarioFromName, and ScenarioName needs a
  // case for it, as it calls everything but kFirstInstall "old-user-copy".
  static const std::vector<SampleScenario> all = {SampleScenario::kFirstInstall, SampleScenario::kOldUserCopy};
  return all;
}

const char* ScenarioName(SampleScenario scenario) {
  return scenario == SampleScenario::kFirstInstall ? "first-install" : "old-user-copy";
}

// The match is exact, case included; for an unknown name `scenario` is left as it was.
bool ScenarioFromName(const std::string& name, SampleScenario* scenario) {
  for (SampleScenario s : AllSampleScenarios()) {
    if (name == ScenarioName(s)) {
      *scenario = s;
      return true;
    }
  }
  return false;
}

SampleArguments LaySampleInstallation(const std::string& p, SampleScenario scenario) {
  const bool first = scenario == SampleScenario::kFirstInstall;
  Put(p + "kelm2dw.ini", Settings(scenario));
  for (const char* folder : {"temp_databases", "temp_rlists", "temp_LClists", "libs", "wood", "lists/LC",
                             "kelm__region_defaults/UNITED_STATES", "kelm__region_defaults/EUROPE"})
    MakeDirectory(p + folder);

  // Shape databases: a merge, an identical copy, a new one, and aiscdb32.fil
  // either new (with the legacy database to migrate) or an old user's copy
  // that meets the reference database.
  const std::string staged = p + "temp_databases/";
  Put(staged + "gen_db32.fil", ShapeFile(kGenShipped), kNew);
  Put(p + "gen_db32.fil", ShapeFile(kGenUser));
  Put(staged + "aiscdb32.fil", ShapeFile(kAiscShipped), kNew);
  // A first install meets a read-only shipped file, as a copy from a
  // read-only medium leaves it: it is migrated, backed up and installed as
  // normal files.
  if (first) SetReadOnly(staged + "aiscdb32.fil", true);
  Put(staged + "AISCDB32_Reference.FIL", ShapeFile(kReference), kNew);
  // Laid in both scenarios, but its OLDUSER1 may reach aiscdb32.fil only when the user has no such
  // file yet.
  Put(p + "kelmdb32.fil", ShapeFile(kLegacy));
  if (!first) Put(p + "aiscdb32.fil", ShapeFile(kAiscOldUser));
  Put(staged + "canada32.fil", ShapeFile(kCanada), kNew);
  // Older than the staged copy but equal in bytes, so the run must leave no backup.
  Put(p + "canada32.fil", ShapeFile(kCanada));
  Put(staged + "british32.fil", ShapeFile(kBritish), kNew);

  // Databases installed whole: one newer and different, one older.
  Put(staged + "aisidb32.fil", ShapeFile(kAisiShipped), kNew);
  Put(p + "aisidb32.fil", ShapeFile(kAisiUser), kOld);
  Put(staged + "DietrichDB32.fil", ShapeFile(kDietrichShipped), kOld);
  // At 2000 against the staged 1000 the user's file is the newer one and must stay, with no
  // backup; aisidb32.fil above has 1000 against 2000 and is replaced.
  Put(p + "DietrichDB32.fil", ShapeFile(kDietrichUser), kNew);
  Put(staged + "wood32.fil", ShapeFile(kWood), kNew);

  // Libraries.
  Put(staged + "ml_lib32.fil", MovingLoadLibraryBytes(kLoadsShipped), kNew);
  Put(p + "libs/ml_lib32.fil", MovingLoadLibraryBytes(kLoadsUser));
  Put(staged + "rspect32.fil", SpectraLibraryBytes(kSpectraShipped), kNew);
  Put(p + "libs/rspect32.fil", SpectraLibraryBytes(kSpectraUser));

  // Lists: a file of no list pattern keeps its staging folder.
  Put(p + "temp_rlists/beams.asc", "shipped beams", kNew);
  Put(p + "temp_rlists/readme.txt", "not a list", kNew);
  Put(p + "temp_LClists/combos.xml", "shipped combos", kNew);
  Put(p + "temp_LClists/new.xml", "shipped new", kNew);
  Put(p + "lists/LC/combos.xml", "user's combos", kOld);

  // Region default files.
  Put(p + "kelm__region_defaults/UNITED_STATES/steel_2d.def", "US steel", kNew);
  Put(p + "kelm__region_defaults/UNITED_STATES/wood_2d.def", "US wood", kNew);
  Put(p + "kelm__region_defaults/EUROPE/steel_2d.def", "EU steel", kNew);
  Put(p + "kelm__region_defaults/EUROPE/conc_2d.def", "EU concrete", kNew);
  Put(p + "steel_2d.def", "my steel");
  // Has the ending of a default file but no shipped counterpart: keep mode leaves it, reset mode
  // must delete it.
  Put(p + "my_2d.def", "my own defaults");
  Put(p + "notes_2d.txt", "not a default file");

  return first ? SampleArguments{0, 0} : SampleArguments{3, 1};
}

SampleArguments LayFreshSampleInstallation(const std::string& programDir, SampleScenario scenario) {
  // Leftovers of an earlier run, such as a .BAK file, would fail the checks that expect none.
  RemoveTree(programDir);
  MakeDirectory(programDir);
  return LaySampleInstallation(programDir, scenario);
}

// dir_ is declared before programDir_ and so exists when the path is built from it; LayAgain then
// fills args_.
SampleInstallation::SampleInstallation(SampleScenario scenario, const std::string& folder)
    : scenario_(scenario), programDir_(dir_ / folder) {
  LayAgain();
}

void SampleInstallation::LayAgain() { args_ = LayFreshSampleInstallation(programDir_, scenario_); }

void SampleInstallation::Run() const { RunLikeTheInstaller(programDir_, args_); }

void SampleInstallation::ExpectResult() const { ExpectSampleResult(programDir_, scenario_); }

void RunLikeTheInstaller(const std::string& programDir, SampleArguments args) {
  CurrentFolder here(programDir);
  RunUtility({"kelmdbconv", std::to_string(args.region), std::to_string(args.reset)}, programDir, RunWithoutFrame);
}

const std::vector<UserFile>& SampleUserFiles(SampleScenario scenario) {
  static const std::vector<UserFile> first = {
      {"gen_db32.fil", UserFile::kShapeDatabase, "gen_db32.BAK"},
      {"canada32.fil", UserFile::kShapeDatabase, "canada32.BAK"},
      {"kelmdb32.fil", UserFile::kShapeDatabase, ""},
      {"libs/ml_lib32.fil", UserFile::kMovingLoads, "libs/ml_lib32.BAK"},
      {"libs/rspect32.fil", UserFile::kSpectra, "libs/rspect32.BAK"},
  };
  static const std::vector<UserFile> oldCopy = [] {
    std::vector<UserFile> files = first;
    files.push_back({"aiscdb32.fil", UserFile::kShapeDatabase, "aiscdb32_Backup.fil"});
    return files;
  }();
  return scenario == SampleScenario::kFirstInstall ? first : oldCopy;
}

void ExpectSampleResult(const std::string& p, SampleScenario scenario) {
  const bool first = scenario == SampleScenario::kFirstInstall;

  // Settings: empty values filled with the program folder (spelled as the
  // program sees it), set values kept, the region recorded.
  const std::string settings = ReadBytes(p + "kelm2dw.ini");
  for (const char* filled : {"\r\nRESPATH=", "\r\nSHAPEPATH=", "\r\nSTAADPATH="}) {
    const std::size_t at = settings.find(filled);
    // Fatal, because with `at` at npos the sums below would wrap around and cut the wrong text.
    ASSERT_NE(at, std::string::npos) << filled;
    // Starts past the CR LF that opens the pattern, or it would find that one again. For RESPATH
    // the pattern is 10 characters long, so the value begins at `at` + 10.
    const std::size_t end = settings.find("\r\n", at + 2);
    const std::string value = settings.substr(at + std::string(filled).size(), end - at - std::string(filled).size());
    EXPECT_TRUE(!value.empty() && (value.back() == '\\' || value.back() == '/')) << filled << value;
  }
  EXPECT_NE(settings.find("kelm__redesign_lists\\\r\n"), std::string::npos);
  EXPECT_NE(settings.find("\r\nWOODPATH=wood\r\nMLPATH=libs\r\nSPECTRAPATH=libs\\\r\n"), std::string::npos);
  const std::string head = "[General]\r\nLanguage=EN\r\n\r\n[KELM-2D]\r\nRESPATH=";
  EXPECT_EQ(settings.substr(0, head.size()), head);
  const std::string region = first ? "DefaultRegion=UNITED_STATES\r\n" : "DefaultRegion=EUROPE\r\n";
  EXPECT_EQ(settings.substr(settings.size() - region.size()), region);

  // The database staging folder is gone.
  EXPECT_FALSE(PathExists(p + "temp_databases"));

  // Shape databases.
  EXPECT_EQ(ReadShapeRows(p + "gen_db32.fil"),
            Concat(kGenShipped, CarriedOver({kGenUser[1], kGenUser[2]}, Mark(2.0))));
  ExpectBytes(p + "gen_db32.BAK", ShapeFile(kGenUser));
  if (first) {
    EXPECT_EQ(ReadShapeRows(p + "aiscdb32.fil"), Concat(kAiscShipped, {kLegacy[1]}));
    // With no user's copy to save, the backup holds the shipped rows from before the migration.
    ExpectBytes(p + "aiscdb32.BAK", ShapeFile(kAiscShipped));
    EXPECT_FALSE(IsReadOnly(p + "aiscdb32.fil"));
    EXPECT_FALSE(IsReadOnly(p + "aiscdb32.BAK"));
    EXPECT_FALSE(PathExists(p + "aiscdb32_Backup.fil"));
  } else {
    EXPECT_EQ(ReadShapeRows(p + "aiscdb32.fil"), Concat(kAiscShipped, CarriedOver({kAiscOldUser[2]}, Mark(1.1))));
    ExpectBytes(p + "aiscdb32_Backup.fil", ShapeFile(kAiscOldUser));
    EXPECT_FALSE(PathExists(p + "aiscdb32.BAK"));
  }
  ExpectBytes(p + "kelmdb32.fil", ShapeFile(kLegacy));
  ExpectBytes(p + "canada32.fil", ShapeFile(kCanada));
  EXPECT_FALSE(PathExists(p + "canada32.BAK"));
  ExpectBytes(p + "british32.fil", ShapeFile(kBritish));
  ExpectBytes(p + "aisidb32.fil", ShapeFile(kAisiShipped));
  ExpectBytes(p + "aisidb32.BAK", ShapeFile(kAisiUser));
  ExpectBytes(p + "DietrichDB32.fil", ShapeFile(kDietrichUser));
  EXPECT_FALSE(PathExists(p + "DietrichDB32.BAK"));
  ExpectBytes(p + "wood/wood32.fil", ShapeFile(kWood));

  // Libraries.
  EXPECT_EQ(DecodeMovingLoadLibrary(ReadBytes(p + "libs/ml_lib32.fil")),
            (std::vector<MovingLoad>{kLoadsShipped[0], kLoadsShipped[1], kLoadsUser[1]}));
  ExpectBytes(p + "libs/ml_lib32.BAK", MovingLoadLibraryBytes(kLoadsUser));
  EXPECT_EQ(DecodeSpectraLibrary(ReadBytes(p + "libs/rspect32.fil")),
            (std::vector<Spectrum>{kSpectraShipped[0], kSpectraShipped[1], kSpectraUser[0]}));
  ExpectBytes(p + "libs/rspect32.BAK", SpectraLibraryBytes(kSpectraUser));

  // Lists.
  ExpectBytes(p + "kelm__redesign_lists/beams.asc", "shipped beams");
  // The exact listing shows that beams.asc was moved out and that readme.txt alone keeps the
  // folder; temp_LClists is emptied and must go.
  EXPECT_EQ(ListFolder(p + "temp_rlists"), "readme.txt");
  ExpectBytes(p + "lists/LC/combos.xml", "shipped combos");
  ExpectBytes(p + "lists/LC/combos.bak", "user's combos");
  ExpectBytes(p + "lists/LC/new.xml", "shipped new");
  EXPECT_FALSE(PathExists(p + "temp_LClists"));

  // Region defaults.
  if (first) {
    ExpectBytes(p + "steel_2d.def", "my steel");
    ExpectBytes(p + "wood_2d.def", "US wood");
    ExpectBytes(p + "my_2d.def", "my own defaults");
    EXPECT_FALSE(PathExists(p + "conc_2d.def"));
  } else {
    // EUROPE ships steel and concrete but no wood, so these names show which region's folder was
    // used.
    ExpectBytes(p + "steel_2d.def", "EU steel");
    ExpectBytes(p + "conc_2d.def", "EU concrete");
    EXPECT_FALSE(PathExists(p + "my_2d.def"));
    EXPECT_FALSE(PathExists(p + "wood_2d.def"));
  }
  ExpectBytes(p + "notes_2d.txt", "not a default file");
}
