// The install list of the shape databases, the legacy migration and the
// wood databases.
#include "databases/install_databases.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileio/path_rules.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// A file layer that notes, in order, which entries of the staging folder
// are looked at and when the legacy database `legacyPath` is opened.
class StagingTrace {
 public:
  // Copies the file table in use and swaps three entries for versions that take a note and then
  // make the same call on the old table. The step under test gets the results it would get without
  // the trace.
  explicit StagingTrace(const std::string& legacyPath)
      : base_(plat::CurrentFileOps()), table_(base_), legacyPath_(legacyPath) {
    // The replacement functions capture nothing and reach the trace through this static pointer,
    // so it has to be set before the table is installed. It also means that only one trace can be
    // alive at a time.
    active_ = this;
    table_.SetFileAttributesA = [](const char* path, plat::DWORD attributes) {
      active_->Note(path);
      return active_->base_.SetFileAttributesA(path, attributes);
    };
    table_.GetFileAttributesExA = [](const char* path, plat::GET_FILEEX_INFO_LEVELS level,
                                     plat::WIN32_FILE_ATTRIBUTE_DATA* data) {
      // The legacy path is compared exactly as the context spells it. A look at its attributes
      // counts as well as an open, so a migration that merely checks for the file would show in
      // the list.
      if (path == active_->legacyPath_) active_->Add("legacy migration");
      active_->Note(path);
      return active_->base_.GetFileAttributesExA(path, level, data);
    };
    table_.CreateFileA = [](const char* path, plat::DWORD access, plat::DWORD disposition) {
      // Opening a staged file is passed on without a note; here only the legacy database matters.
      if (path == active_->legacyPath_) active_->Add("legacy migration");
      return active_->base_.CreateFileA(path, access, disposition);
    };
    plat::InstallFileOps(&table_);
  }
  ~StagingTrace() {
    // The old table goes back first: a call through the replaced entries after active_ is null
    // would dereference a null pointer.
    plat::InstallFileOps(&base_);
    active_ = nullptr;
  }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  void Note(const std::string& path) {
    const std::size_t at = path.find("temp_databases");
    // 15 is the 14 letters of the folder name and one separator, so
    // ".../temp_databases/gen_db32.fil" is noted as "gen_db32.fil". The path has to go on past the
    // folder name, since substr throws when the start lies beyond the end.
    if (at != std::string::npos) Add(path.substr(at + 15));
  }
  void Add(const std::string& entry) {
    // Several calls in a row on one entry count as one visit. A return to an entry after another
    // one is noted again, so a step that goes back in its list does not pass for one that walks it
    // once.
    if (entries_.empty() || entries_.back() != entry) entries_.push_back(entry);
  }

  static StagingTrace* active_;
  // Declared before table_, which is initialised as a copy of it; members are initialised in the
  // order of their declaration.
  const plat::FileOps& base_;
  plat::FileOps table_;
  const std::string legacyPath_;
  std::vector<std::string> entries_;
};
StagingTrace* StagingTrace::active_ = nullptr;

TEST(InstallDatabases, InstallsTheNineteenEntriesInTheirOrder) {
  SampleProgramFolder f;
  std::vector<std::string> entries;
  {
    StagingTrace trace(f.context().legacyShapeDbPath);
    Alone(InstallDatabases, f.context());
    // Copied out because entries() refers into the trace, which ends with this block and gives the
    // old file table back.
    entries = trace.entries();
  }
  // Nothing of "aiscdb32.fil" is staged here: there is nothing to migrate
  // into, and the legacy database is not read.
  const std::vector<std::string> expected = {
      "gen_db32.fil",   "aiscdb32.fil",     "canada32.fil",      "british32.fil",
      "euro32.fil",     "chilean32.fil",     "indian32.fil",     "aussie32.fil",      "japan32.fil",
      "china32.fil",    "german32.fil",      "mexican32.fil",    "ADMdbUS32.fil",     "ADMdbCAN32.fil",
      "aisidb32.fil",   "DaleIncorDB32.fil", "DietrichDB32.fil", "MarinoWareDB32.fil", "SSMAdb32.fil",
  };
  // The lists must match in order and length, so a "legacy migration" note anywhere would fail
  // here too.
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(ListFolder(f.Db("")), "");
}

// A run over a sample program folder: merged, installed whole, migrated,
// and a second run over the emptied staging folder that changes nothing.
TEST(InstallDatabases, AWholeRunOverASampleProgramFolder) {
  SampleProgramFolder f;
  // The third value of a row is its version. The 1.1 of W14X22 is the one that decides the mark on
  // the user's own records in gen_db32.fil.
  const ShapeRows shipped = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 1.1}};
  WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(shipped));
  WriteBytes(f.Db("gen_db32.fil"), ShapeFile({{"w10x12", 10, 0}, {"MINE", 11, 0}, {"X", 12, 1.0}}));
  WriteBytes(f.Staged("aiscdb32.fil"), ShapeFile(shipped));
  // W12x14 meets a shipped record of the same name in other letters and gives way to it; LEG has
  // no shipped counterpart and is carried over.
  WriteBytes(f.context().legacyShapeDbPath, ShapeFile({{"W12x14", 20, 0}, {"LEG", 21, 0.5}}));
  WriteBytes(f.Staged("canada32.fil"), ShapeFile({{"C1", 30, 0}}));
  WriteBytes(f.Staged("ADMdbCAN32.fil"), ShapeFile({{"A1", 40, 0}}));
  // The user's file equals the staged one. The exact checks below therefore expect no merge
  // outcome for it and no ADMdbCAN32.BAK, while its staged copy still goes.
  WriteBytes(f.Db("ADMdbCAN32.fil"), ShapeFile({{"A1", 40, 0}}));
  // These bytes are no shape file: the entry is installed whole, without being read as records.
  WriteBytes(f.Staged("aisidb32.fil"), "whole");
  WriteBytes(f.Staged("SSMAdb32.fil"), "new ssma");
  WriteBytes(f.Db("SSMAdb32.fil"), "old ssma");
  // The staged file is given the later write time, 200 against 100, and replaces the user's, which
  // is kept as SSMAdb32.BAK.
  SetWriteTime(f.Db("SSMAdb32.fil"), 100);
  SetWriteTime(f.Staged("SSMAdb32.fil"), 200);
  WriteBytes(f.Staged("wood32.fil"), "wood");
  WriteBytes(f.Wood("glulam32.fil"), "user's glulam");

  const InstallReport report = Alone(InstallDatabases, f.context());
  Alone(InstallWoodDatabases, f.context());

  // Each merge names the user's records a shipped record replaced, and
  // those of them whose values were not the shipped record's.
  std::map<std::string, std::string> merges;
  for (const FileOutcome& o : report.outcomes) {
    if (o.event != Event::kMerged) continue;
    std::string text = std::to_string(o.counts.superseded) + " " + std::to_string(o.counts.differing);
    for (const std::string& name : o.differingNames) text += " " + name;
    merges[NamePart(o.path)] = text;
  }
  // In gen_db32.fil the user's w10x12 (10) gives way to the shipped W10X12 (1): one superseded,
  // one differing, named in the user's spelling. The aiscdb32.fil entry comes from the legacy
  // migration, where W12x14 has 20 against 2.
  EXPECT_EQ(merges, (std::map<std::string, std::string>{{"aiscdb32.fil", "1 1 W12x14"}, {"gen_db32.fil", "1 1 w10x12"}}));

  // 1.1 is cut to 11 tenths and 0.05 is added, which in float64 gives the value one unit in the
  // last place above 1.15.
  const double mark = 0x1.2666666666667p+0;  // from version 1.1
  // Shipped records come first in their own order, then the user's remaining ones. Both get the
  // mark, even X, which had version 1.0.
  EXPECT_EQ(ReadShapeRows(f.Db("gen_db32.fil")),
            (ShapeRows{{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 1.1}, {"MINE", 11, mark}, {"X", 12, mark}}));
  EXPECT_EQ(ReadShapeRows(f.Db("gen_db32.BAK")), (ShapeRows{{"w10x12", 10, 0}, {"MINE", 11, 0}, {"X", 12, 1.0}}));
  // Unlike the merge above, the migration keeps a carried record's version: LEG stays at 0.5.
  EXPECT_EQ(ReadShapeRows(f.Db("aiscdb32.fil")),
            (ShapeRows{{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 1.1}, {"LEG", 21, 0.5}}));
  // The user had no aiscdb32.fil, so the backup holds the shipped file as it was before the legacy
  // records were added.
  EXPECT_EQ(ReadShapeRows(f.Db("aiscdb32.BAK")), shipped);
  EXPECT_EQ(ReadShapeRows(f.Db("canada32.fil")), (ShapeRows{{"C1", 30, 0}}));
  EXPECT_EQ(ReadBytes(f.Db("aisidb32.fil")), "whole");
  EXPECT_EQ(ReadBytes(f.Db("SSMAdb32.fil")), "new ssma");
  EXPECT_EQ(ReadBytes(f.Db("SSMAdb32.BAK")), "old ssma");
  EXPECT_EQ(ListFolder(f.Db("")),
            "ADMdbCAN32.fil SSMAdb32.BAK SSMAdb32.fil aiscdb32.BAK aiscdb32.fil aisidb32.fil canada32.fil "
            "gen_db32.BAK gen_db32.fil");
  EXPECT_EQ(ReadBytes(f.Wood("wood32.fil")), "wood");
  EXPECT_EQ(ReadBytes(f.Wood("glulam32.fil")), "user's glulam");
  EXPECT_EQ(ListFolder(f.Wood("")), "glulam32.fil wood32.fil");
  EXPECT_EQ(ListFolder(f.Staged("")), "");
  EXPECT_EQ(ReadShapeRows(f.context().legacyShapeDbPath), (ShapeRows{{"W12x14", 20, 0}, {"LEG", 21, 0.5}}));

  // Again, with nothing staged.
  const std::string listing = ListFolder(f.Db(""));
  // The listing alone would miss a rewrite under the same name. The backups are compared too,
  // since a second run that saved the merged file again would lose the user's original.
  std::vector<std::string> before;
  for (const char* name : {"gen_db32.fil", "gen_db32.BAK", "aiscdb32.fil", "aiscdb32.BAK", "canada32.fil"})
    before.push_back(ReadBytes(f.Db(name)));
  Alone(InstallDatabases, f.context());
  Alone(InstallWoodDatabases, f.context());
  EXPECT_EQ(ListFolder(f.Db("")), listing);
  int i = 0;
  for (const char* name : {"gen_db32.fil", "gen_db32.BAK", "aiscdb32.fil", "aiscdb32.BAK", "canada32.fil"})
    EXPECT_TRUE(ReadBytes(f.Db(name)) == before[i++]) << name;
}

TEST(LegacyMigration, RunsOnlyForAUserWithoutAiscdb32BeforeTheStep) {
  using Bytes = std::optional<std::string>;
  const ShapeRows shipped = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 1.1}};
  // The explicit length keeps the zero byte and the x after it. Names are compared over their full
  // length, so this record is distinct from LEG and both are carried over.
  const ShapeRows legacy = {{"w10x12", 20, 0}, {"LEG", 21, 0.5}, {std::string("LEG\0x", 5), 22, 0},
                            {"OTHER", 23, 0}};
  const ShapeRows migrated = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 1.1},
                              {"LEG", 21, 0.5}, {std::string("LEG\0x", 5), 22, 0}, {"OTHER", 23, 0}};
  const std::string shippedFile = ShapeFile(shipped);
  // Where ShapeFile gets a number first, it is the record count the file states: 5 for the four
  // legacy rows, or 4 for the three shipped ones, makes a short file. Either one prevents the
  // migration, and the shipped file is then installed byte for byte without a backup. A legacy
  // file of no records still leads to a backup.
  const struct {
    const char* what;
    Bytes userBefore, staged, legacy;
    Bytes target;  // the user's aiscdb32.fil after; none for missing
    Bytes backup;  // aiscdb32.BAK after
    bool stagedReadOnly = false;
  } cases[] = {
      {"the user had the file", shippedFile, shippedFile, ShapeFile(legacy), shippedFile, {}},
      {"first installation", {}, shippedFile, ShapeFile(legacy), ShapeFile(migrated), shippedFile},
      {"trailing bytes are not carried", {}, ShapeFile(3, shipped, "tail"), ShapeFile(4, legacy, "more"),
       ShapeFile(migrated), ShapeFile(3, shipped, "tail")},
      {"legacy database of no records", {}, shippedFile, ShapeFile({}), shippedFile, shippedFile},
      {"nothing staged, nothing there", {}, {}, ShapeFile(legacy), {}, {}},
      {"no legacy database", {}, shippedFile, {}, shippedFile, {}},
      {"legacy database short", {}, shippedFile, ShapeFile(5, legacy), shippedFile, {}},
      {"shipped database short", {}, ShapeFile(4, shipped), ShapeFile(legacy), ShapeFile(4, shipped), {}},
      // The installed copy and its backup are normal files all the same.
      {"read-only shipped file", {}, shippedFile, ShapeFile(legacy), ShapeFile(migrated), shippedFile, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    if (c.userBefore) WriteBytes(f.Db("aiscdb32.fil"), *c.userBefore);
    if (c.staged) WriteBytes(f.Staged("aiscdb32.fil"), *c.staged);
    if (c.legacy) WriteBytes(f.context().legacyShapeDbPath, *c.legacy);
    if (c.stagedReadOnly) SetReadOnly(f.Staged("aiscdb32.fil"), true);

    Alone(InstallDatabases, f.context());

    EXPECT_EQ(PathExists(f.Db("aiscdb32.fil")), c.target.has_value());
    if (c.target) {
      // Rows are compared first because a mismatch prints them; the byte comparison after it also
      // covers the header and trailing bytes.
      EXPECT_EQ(DecodeShapeFile(ReadBytes(f.Db("aiscdb32.fil"))).rows, DecodeShapeFile(*c.target).rows);
      EXPECT_TRUE(ReadBytes(f.Db("aiscdb32.fil")) == *c.target);
      EXPECT_FALSE(IsReadOnly(f.Db("aiscdb32.fil")));
    }
    EXPECT_EQ(PathExists(f.Db("aiscdb32.BAK")), c.backup.has_value());
    if (c.backup) {
      EXPECT_TRUE(ReadBytes(f.Db("aiscdb32.BAK")) == *c.backup);
      EXPECT_FALSE(IsReadOnly(f.Db("aiscdb32.BAK")));
    }
    if (c.legacy) {
      EXPECT_TRUE(ReadBytes(f.context().legacyShapeDbPath) == *c.legacy);  // only read
    }
  }
}

TEST(LegacyMigration, WithAnEmptyShapeDbDirWorksOnTheProgramFoldersCopy) {
  SampleProgramFolder f;
  // With no database folder set, the migrated file and its backup belong in the program folder.
  f.context().shapeDbDir.clear();
  WriteBytes(f.Staged("aiscdb32.fil"), ShapeFile({{"S", 1, 0}}));
  WriteBytes(f.context().legacyShapeDbPath, ShapeFile({{"L", 2, 0}}));
  Alone(InstallDatabases, f.context());
  EXPECT_EQ(ReadShapeRows(f.Program("aiscdb32.fil")), (ShapeRows{{"S", 1, 0}, {"L", 2, 0}}));
  EXPECT_EQ(ReadShapeRows(f.Program("aiscdb32.BAK")), (ShapeRows{{"S", 1, 0}}));
}

TEST(LegacyMigration, NoBackupNoMigrationAndTheInstallWaitsForTheNextRun) {
  // Every copy and every rebuilt file ends in one write and one rename: the
  // backup's first, then the staged file's, rebuilt with the legacy records.
  // A migration that fails holds the install back (installed without the
  // legacy records, the file would never get them); the next run does both.
  struct Case {
    const char* operation;
    std::string file;
    // Tells whether the fault comes after the backup was completed. The first two rows stop the
    // backup itself, the last two the rebuilding of the staged file, when aiscdb32.BAK is already
    // in place.
    bool backupTaken;
  } cases[] = {{"WriteFile", TempFileFor("db/aiscdb32.BAK"), false},
               {"MoveFileExA", "db/aiscdb32.BAK", false},
               {"WriteFile", TempFileFor("temp_databases/aiscdb32.fil"), true},
               {"MoveFileExA", "temp_databases/aiscdb32.fil", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " on " + c.file);
    SampleProgramFolder f;
    const std::string shipped = ShapeFile({{"S", 1, 0}});
    WriteBytes(f.Staged("aiscdb32.fil"), shipped);
    WriteBytes(f.context().legacyShapeDbPath, ShapeFile({{"L", 2, 0}}));
    {
      FaultFileOps faults;
      faults.FailOn(c.operation, c.file);
      Alone(InstallDatabases, f.context());
      // Proves the planned fault was really met, so a row whose file name no longer matched could
      // not pass unnoticed.
      EXPECT_EQ(faults.faults(), 1);
    }
    // The rebuilt file is written under a temporary name and renamed at the end, so a failure at
    // either point leaves the staged file with its shipped bytes.
    EXPECT_TRUE(ReadBytes(f.Staged("aiscdb32.fil")) == shipped);
    EXPECT_EQ(ListFolder(f.Db("")), c.backupTaken ? "aiscdb32.BAK" : "");

    Alone(InstallDatabases, f.context());
    EXPECT_EQ(ReadShapeRows(f.Db("aiscdb32.fil")), (ShapeRows{{"S", 1, 0}, {"L", 2, 0}}));
    // In the last two rows a backup from the failed run is already there; after the second run it
    // must still hold the shipped file and not the rebuilt one.
    EXPECT_TRUE(ReadBytes(f.Db("aiscdb32.BAK")) == shipped);
    EXPECT_FALSE(PathExists(f.Staged("aiscdb32.fil")));
  }
}

}  // namespace
