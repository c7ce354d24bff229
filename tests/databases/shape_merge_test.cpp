// The shape database format and the merge of a shipped database into the
// user's copy.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "databases/shape_database.h"
#include "databases/shape_merge.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_doors.h"

namespace {

// ---- version rule ----

TEST(ShapeDatabaseScan, VersionComesFromTheFirstVersionSlotFromIndexTwoOnThatIsNotNearZero) {
  // The scan looks at the version slots from index 2 on and takes the first whose magnitude is
  // above 0.001. With slots 0, 0, -0.001, 1.5 the third is passed over and the version is 1.5;
  // with -0.0011 in its place the third one counts and 2.0 after it is not looked at. If no slot
  // qualifies, the version is 0.0.
  const struct {
    const char* what;
    ShapeRows rows;
    double version;
  } cases[] = {
      {"no records", {}, 0.0},
      {"records 0 and 1 never count", {{"A", 0, 3.0}, {"B", 0, 3.0}, {"C", 0, 0.0}, {"D", 0, 0.0}}, 0.0},
      {"two records", {{"A", 0, 3.0}, {"B", 0, 3.0}}, 0.0},
      {"0.0005 is near zero", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0.0005}, {"D", 0, 2.0}}, 2.0},
      {"0.001 is near zero", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, -0.001}, {"D", 0, 1.5}}, 1.5},
      {"later records leave it", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 1.2}, {"D", 0, 2.0}}, 1.2},
      {"negative versions count", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, -0.0011}, {"D", 0, 2.0}}, -0.0011},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "db.fil", ShapeFile(c.rows));
    ShapeDatabaseInfo info;
    // The name table is optional: with nullptr the scan still fills in the version and the record
    // count.
    ASSERT_TRUE(ScanShapeDatabase(dir / "db.fil", nullptr, &info)) << c.what;
    // The comparison is exact, so the version has to come back as the very double stored in the
    // slot, with no rounding on the way.
    EXPECT_EQ(info.version, c.version) << c.what;
    EXPECT_EQ(info.recordCount, static_cast<std::int32_t>(c.rows.size())) << c.what;
  }
}

TEST(ShapeDatabaseScan, AcceptsOnlyFilesThatHoldEveryCountedRecord) {
  const ShapeRows two = {{"A", 1, 0}, {"B", 2, 0}};
  // The sizes follow from a four-byte count and records of 228 bytes. The cut-off case keeps 4 +
  // 228 + 100 = 332 bytes: the count, one whole record and 100 bytes of the second. The huge count
  // times 228 does not fit in 32 bits, so a size check done in that width could wrap and let the
  // file through.
  const struct {
    const char* what;
    std::string bytes;
    bool wellFormed;
    std::int32_t records;
  } cases[] = {
      {"exact", ShapeFile(two), true, 2},
      {"trailing bytes are ignored", ShapeFile(2, two, "junk"), true, 2},
      {"count 0", ShapeFile(0, {}), true, 0},
      {"negative count means no records", ShapeFile(-7, two), true, 0},
      {"one record short", ShapeFile(3, two), false, 0},
      {"a record cut off", ShapeFile(two).substr(0, 4 + 228 + 100), false, 0},
      {"huge count", ShapeFile(0x7fffffff, two), false, 0},
      {"no complete header", std::string("\x01\x00\x00", 3), false, 0},
      {"empty file", "", false, 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir / "db.fil", c.bytes);
    NameTable names;
    ShapeDatabaseInfo info;
    EXPECT_EQ(ScanShapeDatabase(dir / "db.fil", &names, &info), c.wellFormed) << c.what;
    // The count and the names are a promise for well-formed files; after a refusal nothing is
    // asked of what the scan left in them.
    if (c.wellFormed) {
      EXPECT_EQ(info.recordCount, c.records) << c.what;
      EXPECT_EQ(names.size(), static_cast<std::size_t>(c.records)) << c.what;
    }
  }
  // A file that is not there gives the same false as a malformed one, so the result alone does not
  // tell a caller which of the two it met.
  NameTable names;
  ShapeDatabaseInfo info;
  TempDir dir;
  EXPECT_FALSE(ScanShapeDatabase(dir / "missing.fil", &names, &info));
}

// ---- counting the records a merge carries ----

// The count a merge writes first comes from the backup's read of the user's
// file, block by block: it must be the count a whole read gives, wherever
// the blocks end, and fall short (for the merge's own read to catch) only
// where the file does.
TEST(ShapeCarriedCounter, CountsAsAWholeReadDoesWhereverTheBlocksEnd) {
  // The length is passed with the name, 6 bytes here. The table must outlive `carry`, which holds
  // a pointer to it.
  NameTable shipped;
  shipped.Add("W10X12", 6);
  shipped.Add("W12X14", 6);
  CarryOver carry;
  carry.known = {&shipped};
  // The two shipped names drop out, w12x14 in spite of its letter case, which leaves MINE1, MINE2
  // and MINE3: 3 carried records. With a count of 3 the read ends after w12x14, so MINE1 alone is
  // carried.
  const ShapeRows rows = {{"W10X12", 1, 0}, {"MINE1", 2, 0}, {"w12x14", 3, 0}, {"MINE2", 4, 0}, {"MINE3", 5, 0}};
  const struct {
    const char* what;
    std::string bytes;
    std::int32_t carried;  // a whole read's count; -1 when it finds the file malformed
  } cases[] = {
      {"every record counted", ShapeFile(rows), 3},
      {"bytes after the counted records", ShapeFile(3, rows), 1},
      {"negative count", ShapeFile(-2, rows), 0},
      {"a record cut off", ShapeFile(rows).substr(0, 4 + 2 * 228 + 100), -1},
      {"no complete count", std::string("\x05\x00", 2), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "db.fil", c.bytes);
    std::int32_t whole = 0;
    Trouble trouble;
    const bool read = CountCarried(dir / "db.fil", carry, &whole, &trouble);
    EXPECT_EQ(read ? whole : -1, c.carried);
    // Blocks of 1 and 3 bytes split the four-byte count itself. Blocks of 228 are as long as a
    // record but, because of the count in front, end 4 bytes short of a record's end; with 229 the
    // split moves one byte along from block to block. The last size hands over the whole file at
    // once.
    const std::size_t blocks[] = {1, 3, 228, 229, c.bytes.size()};
    for (const std::size_t block : blocks) {
      CarriedCounter counter(carry);
      for (std::size_t at = 0; at < c.bytes.size(); at += block)
        counter.Add(c.bytes.data() + at, std::min(block, c.bytes.size() - at));
      // For a malformed file there is no whole count to match, so the counter is held to an upper
      // bound: 3 is what the uncut rows would give, and a torn record must not push it higher.
      if (read) EXPECT_EQ(counter.carried(), whole) << "blocks of " << block;
      else EXPECT_LE(counter.carried(), 3) << "blocks of " << block;
    }
  }
}

// ---- the merge ----

// A shipped database of version 2.0 (mark 2.05) and a user's copy of
// version 1.5 holding one record of the user's own.
const ShapeRows kShipped = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0}, {"W16X26", 4, 0}};
// The version is 1.5, since MYBEAM's slot at index 2 is zero and the next one counts. Three of the
// four names are shipped ones, which leaves MYBEAM to carry.
const ShapeRows kUser = {{"W10X12", 11, 0}, {"w12x14", 12, 0}, {"MYBEAM", 13, 0}, {"W14X22", 14, 1.5}};
// A merge writes the shipped records first, unchanged and in their order, then the carried ones. A
// carried record keeps its values, 13 for MYBEAM, and gets the mark in its version slot: the
// shipped version plus 0.05, so 2.0 gives 2.05.
const ShapeRows kMerged = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0}, {"W16X26", 4, 0},
                           {"MYBEAM", 13, 2.05}};

// An old user's "aiscdb32.fil" (version 0.5) with one record that only the
// reference database names.
const ShapeRows kOldUser = {{"W10X12", 11, 0}, {"OLD1", 21, 0}, {"MYBEAM", 13, 0.5}};
// The name is in lower case on purpose: it has to match OLD1 in the user's copy through case
// folding.
const ShapeRows kReference = {{"old1", 0, 0}};
// OLD1 is gone because the reference names it, and W10X12 because the shipped database does;
// MYBEAM is in neither and is carried.
const ShapeRows kOldMerged = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0}, {"W16X26", 4, 0},
                              {"MYBEAM", 13, 2.05}};
// What the same user's copy gives when the general case handles it: the reference is not
// consulted, so OLD1 counts as the user's own and is carried ahead of MYBEAM, in the user's order.
const ShapeRows kOldMergedWithoutReference = {{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0},
                                              {"W16X26", 4, 0}, {"OLD1", 21, 2.05}, {"MYBEAM", 13, 2.05}};

// Merges the staged `fileName` of the folder `f` into the user's copy.
void MergeStaged(const SampleProgramFolder& f, const std::string& fileName) {
  MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), f.context().programDir + "temp_databases\\" + fileName, fileName);
}

// Lays out a staged and a user's "gen_db32.fil" in `f` and merges them.
void LayAndMerge(const SampleProgramFolder& f, const std::string& staged, const std::string& user) {
  WriteBytes(f.Staged("gen_db32.fil"), staged);
  WriteBytes(f.Db("gen_db32.fil"), user);
  MergeStaged(f, "gen_db32.fil");
}

// Tests of a single layout work in f_. The table-driven ones build a folder of their own for each
// case, so that a backup or staged file left by one case cannot show up in the listings of the
// next.
class ShapeMerge : public ::testing::Test {
 protected:
  void Merge(const std::string& fileName) { MergeStaged(f_, fileName); }
  std::string StagingListing() const { return ListFolder(f_.Program("temp_databases")); }
  std::string DbListing() const { return ListFolder(f_.Db("")); }

  SampleProgramFolder f_;
};

// The rows are compared first so that a failure shows which record is off. The byte comparison
// then covers what decoded rows may not show, such as the stored count or bytes after the last
// record.
void ExpectFile(const std::string& path, const std::string& expected) {
  const std::string actual = ReadBytes(path);
  EXPECT_EQ(DecodeShapeFile(actual).rows, DecodeShapeFile(expected).rows) << path;
  EXPECT_TRUE(actual == expected) << path << " differs in its bytes";
}

// The special case needs the exact name "aiscdb32.fil" and a version below 1.0. It then also drops
// the records the reference names, backs up to "aiscdb32_Backup.fil" and uses up the reference.
// Version 1.0, NaN or another letter case leads to the general case, with a .BAK backup and the
// reference left alone. As NaN is not below 1.0, a test turned round to "not at least 1.0" would
// send it the wrong way.
TEST_F(ShapeMerge, EveryRowOfTheDecisionTable) {
  using Bytes = std::optional<std::string>;
  const std::string shipped = ShapeFile(kShipped), user = ShapeFile(kUser), oldUser = ShapeFile(kOldUser),
                    reference = ShapeFile(kReference);
  const std::string refName = "AISCDB32_Reference.FIL";
  const struct {
    const char* what;
    std::string fileName;
    // An absent value means that the file is not laid out at all, which differs from an empty
    // string, a file of no bytes.
    Bytes staged, user, reference;
    // after
    std::string dbListing, stagingListing;
    std::string userAfter;
    std::string backupName;  // "" for none
    std::string backupAfter;
  } cases[] = {
      {"no staged file", "gen_db32.fil", {}, user, reference,
       "gen_db32.fil", refName, user, "", ""},
      {"no user's copy", "gen_db32.fil", shipped, {}, {},
       "gen_db32.fil", "", shipped, "", ""},
      {"identical", "gen_db32.fil", shipped, shipped, {},
       "gen_db32.fil", "", shipped, "", ""},
      {"general case; the reference is not touched", "gen_db32.fil", shipped, user, reference,
       "gen_db32.BAK gen_db32.fil", refName, ShapeFile(kMerged), "gen_db32.BAK", user},
      {"special case, user's copy is the reference", "aiscdb32.fil", shipped, reference, reference,
       "aiscdb32.fil aiscdb32_Backup.fil", "", shipped, "aiscdb32_Backup.fil", reference},
      {"special case", "aiscdb32.fil", shipped, oldUser, reference,
       "aiscdb32.fil aiscdb32_Backup.fil", "", ShapeFile(kOldMerged), "aiscdb32_Backup.fil", oldUser},
      {"special case, every record shipped or referenced", "aiscdb32.fil", shipped,
       ShapeFile({{"old1", 5, 0}, {"w16x26", 6, 0}, {"OLD1", 7, 0.9}}), reference,
       "aiscdb32.fil aiscdb32_Backup.fil", "", shipped, "aiscdb32_Backup.fil",
       ShapeFile({{"old1", 5, 0}, {"w16x26", 6, 0}, {"OLD1", 7, 0.9}})},
      {"aiscdb32.fil at version 1.0 takes the general case", "aiscdb32.fil", shipped,
       ShapeFile({{"OLD1", 21, 0}, {"X", 0, 0}, {"Y", 0, 1.0}}), reference,
       "aiscdb32.BAK aiscdb32.fil", refName,
       ShapeFile({{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0}, {"W16X26", 4, 0},
                  {"OLD1", 21, 2.05}, {"X", 0, 2.05}, {"Y", 0, 2.05}}),
       "aiscdb32.BAK", ShapeFile({{"OLD1", 21, 0}, {"X", 0, 0}, {"Y", 0, 1.0}})},
      {"aiscdb32.fil whose version is no number takes the general case", "aiscdb32.fil", shipped,
       ShapeFile({{"OLD1", 21, 0}, {"X", 0, 0}, {"Y", 0, std::nan("")}}), reference,
       "aiscdb32.BAK aiscdb32.fil", refName,
       ShapeFile({{"W10X12", 1, 0}, {"W12X14", 2, 0}, {"W14X22", 3, 2.0}, {"W16X26", 4, 0},
                  {"OLD1", 21, 2.05}, {"X", 0, 2.05}, {"Y", 0, 2.05}}),
       "aiscdb32.BAK", ShapeFile({{"OLD1", 21, 0}, {"X", 0, 0}, {"Y", 0, std::nan("")}})},
      {"another letter case takes the general case", "AISCDB32.fil", shipped, oldUser, reference,
       "AISCDB32.BAK AISCDB32.fil", refName, ShapeFile(kOldMergedWithoutReference), "AISCDB32.BAK", oldUser},
      {"special case without a reference changes nothing", "aiscdb32.fil", shipped, oldUser, {},
       "aiscdb32.fil", "aiscdb32.fil", oldUser, "", ""},
      {"special case with a short reference changes nothing", "aiscdb32.fil", shipped, oldUser,
       ShapeFile(2, kReference), "aiscdb32.fil", "AISCDB32_Reference.FIL aiscdb32.fil", oldUser, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    if (c.staged) WriteBytes(f.Staged(c.fileName), *c.staged);
    if (c.user) WriteBytes(f.Db(c.fileName), *c.user);
    if (c.reference) WriteBytes(f.Staged(refName), *c.reference);

    MergeStaged(f, c.fileName);

    // The listings name everything in the folder, so an unexpected backup or a temporary file left
    // behind fails here too.
    EXPECT_EQ(ListFolder(f.Db("")), c.dbListing);
    EXPECT_EQ(ListFolder(f.Staged("")), c.stagingListing);
    ExpectFile(f.Db(c.fileName), c.userAfter);
    if (!c.backupName.empty()) ExpectFile(f.Db(c.backupName), c.backupAfter);
    // The content is compared where the listing expects the file to be still there. The search is
    // case-sensitive, so "aiscdb32.fil" is not found by mistake in "AISCDB32_Reference.FIL".
    if (c.staged && c.stagingListing.find(c.fileName) != std::string::npos) ExpectFile(f.Staged(c.fileName), *c.staged);
    if (c.reference && c.stagingListing.find(refName) != std::string::npos) ExpectFile(f.Staged(refName), *c.reference);
  }
}

// A reference database that is missing, cannot be read or is damaged is the
// shipped side's trouble: the line names it, never blames the user's file,
// and a damaged one does not keep the shipped file waiting run after run.
TEST(ShapeMergeReference, TroubleWithTheReferenceNamesIt) {
  // Missing and unreadable may pass, so the staged file waits for another run. A reference of one
  // record whose count says 2 stays damaged however often it is read, so its staged file is let
  // go.
  const struct {
    const char* what;
    std::optional<std::string> reference;
    bool unreadable;
    Event event;
    Reason reason;
    Fate fate;
  } cases[] = {
      {"missing", std::nullopt, false, Event::kWaits, Reason::kReferenceMissing, Fate::kWaits},
      {"cannot be read", ShapeFile(kReference), true, Event::kWaits, Reason::kReferenceUnreadable, Fate::kWaits},
      {"short: damaged as shipped", ShapeFile(2, kReference), false, Event::kSkipped, Reason::kShippedMalformed,
       Fate::kGoes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    // The report is compared with these paths as strings, so they are put together from the
    // context just as the merge is given them, not taken from the Staged helper.
    const std::string staged = f.context().programDir + "temp_databases\\aiscdb32.fil";
    const std::string reference = f.context().stagingDir() + ShapeReferenceDatabaseName();
    const std::string user = UserShapeDatabasePath(f.context(), "aiscdb32.fil");
    WriteBytes(f.Staged("aiscdb32.fil"), ShapeFile(kShipped));
    WriteBytes(f.Db("aiscdb32.fil"), ShapeFile(kOldUser));
    if (c.reference) WriteBytes(f.Staged(ShapeReferenceDatabaseName()), *c.reference);
    InstallReport report;
    {
      // The faults act while this object lives; the scope ends them before the test reads the
      // files back. Failing from the first read onwards also defeats a second attempt at the
      // reference.
      FaultFileOps faults;
      if (c.unreadable)
        faults.FailOn("ReadFile", ShapeReferenceDatabaseName(), FaultFileOps::Mode::kFromThenOn,
                      plat::ERROR_READ_FAULT);
      report = MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), staged, "aiscdb32.fil");
    }
    ExpectFile(f.Db("aiscdb32.fil"), ShapeFile(kOldUser));
    ASSERT_EQ(report.fates.size(), 1u);
    EXPECT_EQ(report.fates[0].fate, c.fate);
    // The report may hold other lines besides the one about the trouble, so that one is picked out
    // by its event.
    const FileOutcome* line = nullptr;
    for (const FileOutcome& o : report.outcomes)
      if (o.event == Event::kWaits || o.event == Event::kSkipped) line = &o;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->event, c.event);
    EXPECT_EQ(line->reason, c.reason);
    EXPECT_EQ(line->path, user);
    // The two kinds of line use their fields differently: a waiting line has the staged file in
    // `other` and the reference in `reference`, a skipped one has the damaged file itself in
    // `other`.
    if (c.event == Event::kWaits) {
      EXPECT_EQ(line->other, staged);
      EXPECT_EQ(line->reference, reference);
    } else {
      EXPECT_EQ(line->other, reference) << "the damaged shipped file is the reference";
    }
  }
}

TEST_F(ShapeMerge, CarriedRecordsKeepEveryByteButTheVersionSlot) {
  // The shipped database holds the first 31 bytes of this name. A comparison that gave the last
  // byte of the field to a terminator would take the two for the same name and lose the user's
  // record.
  const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // fills the field, no NUL
  WriteBytes(f_.Staged("gen_db32.fil"),
             ShapeFile({{"W10X12", 1, 0}, {std::string("HSS4X4\0old", 10), 2, 0}, {"C8X11", 3, 1.1},
                        {"\xe4ngle", 4, 0}, {name32.substr(0, 31), 5, 0}}));
  // The first two records are shipped names and drop out. Both NEW records stay, since names are
  // checked against the shipped database and not against each other. The 0xC4 and 0xE4 names
  // differ because folding stops at A to Z, whatever a code page says about those bytes.
  WriteBytes(f_.Db("gen_db32.fil"),
             ShapeFile({{"w10x12", 10, 0},                           // case-folded duplicate
                        {std::string("hss4x4\0new", 10), 11, 0},     // equal before the NUL
                        {std::string("NEW\0junk", 8), 12, 7.0},      // bytes after the NUL are kept
                        {"NEW", 13, 0},                              // the same new name again
                        {name32, 14, -3.0},                          // 32 bytes, no NUL
                        {"\xc4ngle", 15, 0}}));                      // not A to Z: compared by value

  Merge("gen_db32.fil");

  // This is the double that 1.1 + 0.05 gives, one step above the one the literal 1.15 stands for.
  // Written as 1.15 the exact comparison would fail.
  const double mark = 0x1.2666666666667p+0;  // from version 1.1
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.fil")),
            (ShapeRows{{"W10X12", 1, 0}, {std::string("HSS4X4\0old", 10), 2, 0}, {"C8X11", 3, 1.1},
                       {"\xe4ngle", 4, 0}, {name32.substr(0, 31), 5, 0},
                       {std::string("NEW\0junk", 8), 12, mark}, {"NEW", 13, mark}, {name32, 14, mark},
                       {"\xc4ngle", 15, mark}}));
}

// A superseded record differs when a value is not the shipped record's:
// the name's letter case, and the version slot each release sets, aside.
TEST_F(ShapeMerge, SupersededRecordsThatDifferFromTheShippedOnesAreNamed) {
  const ShapeRows shipped = {{"W8X10", 1, 0}, {"W10X12", 2, 0}, {"W12X14", 3, 1.1}};
  const struct {
    const char* what;
    ShapeRows user;
    // In the last case all three records are superseded. W8X10 has 7 where 1 is shipped and w12x14
    // has 4 where 3 is shipped, so two differ; W10X12 has the shipped 2 and does not. The names
    // are reported in the user's spelling.
    std::int64_t superseded, differing;
    std::vector<std::string> differingNames;
  } cases[] = {
      {"the same values", {{"W10X12", 2, 0}, {"MINE", 9, 0}}, 1, 0, {}},
      {"another letter case and version slot", {{"w10x12", 2, 0.9}, {"w12x14", 3, 0}}, 2, 0, {}},
      {"another value", {{"W8X10", 7, 0}, {"W10X12", 2, 0}, {"w12x14", 4, 1.1}}, 3, 2, {"W8X10", "w12x14"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    WriteBytes(f.Staged("gen_db32.fil"), ShapeFile(shipped));
    WriteBytes(f.Db("gen_db32.fil"), ShapeFile(c.user));
    const InstallReport report =
        MergeShapeDatabase(f.context(), UnjournaledFiles(), StagingOf(f.context()), f.context().programDir + "temp_databases\\gen_db32.fil", "gen_db32.fil");
    const FileOutcome* merged = nullptr;
    for (const FileOutcome& o : report.outcomes) merged = o.event == Event::kMerged ? &o : merged;
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->counts.superseded, c.superseded);
    EXPECT_EQ(merged->counts.differing, c.differing);
    EXPECT_EQ(merged->differingNames, c.differingNames);
  }
}

TEST_F(ShapeMerge, CountsAndTrailingBytes) {
  const ShapeRows user = {{"U1", 1, 0}, {"U2", 2, 0}, {"U3", 3, 4.0}};
  // None of the shipped databases here has a version, so the mark is 0 + 0.05. It also replaces
  // the 4.0 that U3 brought along: a carried record does not keep a version of its own, even a
  // higher one.
  const ShapeRows userMarked = {{"U1", 1, 0.05}, {"U2", 2, 0.05}, {"U3", 3, 0.05}};
  const ShapeRows one = {{"S1", 9, 0}};
  const struct {
    const char* what;
    std::string staged, user;
    ShapeRows merged;
  } cases[] = {
      {"a shipped database of no records", ShapeFile({}), ShapeFile(user), userMarked},
      {"a negative shipped count is no records; its bytes are dropped", ShapeFile(-3, one, "xyz"),
       ShapeFile(user), userMarked},
      {"trailing bytes on both are not carried", ShapeFile(1, one, "tail"), ShapeFile(3, user, "more"),
       {{"S1", 9, 0}, {"U1", 1, 0.05}, {"U2", 2, 0.05}, {"U3", 3, 0.05}}},
      {"a user's copy of no records", ShapeFile(1, one, "tail"), ShapeFile(0, user), one},
      {"a negative user's count", ShapeFile(one), ShapeFile(-1, user), one},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    LayAndMerge(f, c.staged, c.user);
    EXPECT_EQ(ReadShapeRows(f.Db("gen_db32.fil")), c.merged);
    // The backup is the user's file byte for byte, with the trailing bytes and the odd count that
    // the merged file leaves out. It is made even when no record is carried.
    EXPECT_EQ(ReadBytes(f.Db("gen_db32.BAK")), c.user);
    EXPECT_EQ(ListFolder(f.Staged("")), "");
  }
}

// Both databases must be whole before anything is changed. Cutting the user's copy to 300 bytes
// leaves the count, one whole record and 68 bytes of the next; ShapeFile(5, ...) claims a fifth
// record where four follow.
TEST_F(ShapeMerge, MalformedInputChangesNothing) {
  const std::string shipped = ShapeFile(kShipped), user = ShapeFile(kUser);
  const struct {
    const char* what;
    std::string staged, user;
  } cases[] = {
      {"staged file one record short", ShapeFile(5, kShipped), user},
      {"staged file cut inside a record", shipped.substr(0, shipped.size() - 1), user},
      {"staged file without a whole count", std::string("\x01\x00", 2), user},
      {"user's copy one record short", shipped, ShapeFile(5, kUser)},
      {"user's copy cut inside a record", shipped, user.substr(0, 300)},
      {"user's copy empty", shipped, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleProgramFolder f;
    LayAndMerge(f, c.staged, c.user);
    // There is no .BAK either: a refused merge must not leave a backup behind, nor replace one.
    EXPECT_EQ(ListFolder(f.Db("")), "gen_db32.fil");
    EXPECT_TRUE(ReadBytes(f.Db("gen_db32.fil")) == c.user);
    EXPECT_EQ(ListFolder(f.Staged("")), "gen_db32.fil");  // left for the clean-up, no temporary file
    EXPECT_TRUE(ReadBytes(f.Staged("gen_db32.fil")) == c.staged);
  }
}

TEST_F(ShapeMerge, ReadOnlyFilesAreMergedAndASecondRunChangesNothing) {
  WriteBytes(f_.Staged("gen_db32.fil"), ShapeFile(kShipped));
  WriteBytes(f_.Db("gen_db32.fil"), ShapeFile(kUser));
  // The merge has to replace an earlier backup, read-only or not; these bytes must be gone
  // afterwards.
  WriteBytes(f_.Db("gen_db32.BAK"), "an older backup");
  for (const std::string& p : {f_.Staged("gen_db32.fil"), f_.Db("gen_db32.fil"), f_.Db("gen_db32.BAK")})
    SetReadOnly(p, true);

  Merge("gen_db32.fil");
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.fil")), kMerged);
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.BAK")), kUser);
  EXPECT_EQ(StagingListing(), "");

  // The first run used up the staged file, so the second has nothing to merge. Making the copy
  // read-only again shows that this run still clears the attribute, while the backup keeps the
  // user's old records and is not overwritten with the merged ones.
  SetReadOnly(f_.Db("gen_db32.fil"), true);
  Merge("gen_db32.fil");
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.fil")), kMerged);
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.BAK")), kUser);
  EXPECT_EQ(DbListing(), "gen_db32.BAK gen_db32.fil");
  EXPECT_FALSE(IsReadOnly(f_.Db("gen_db32.fil")));  // only its attributes changed
}

TEST_F(ShapeMerge, ShapeDbDirEmptyOrTooLong) {
  // Empty: the user's copy is in the program folder.
  f_.context().shapeDbDir.clear();
  WriteBytes(f_.Staged("gen_db32.fil"), ShapeFile(kShipped));
  WriteBytes(f_.Program("gen_db32.fil"), ShapeFile(kUser));
  Merge("gen_db32.fil");
  EXPECT_EQ(ReadShapeRows(f_.Program("gen_db32.fil")), kMerged);
  EXPECT_EQ(ReadBytes(f_.Program("gen_db32.BAK")), ShapeFile(kUser));

  // A user's copy whose path is longer than 999 characters is not touched.
  WriteBytes(f_.Staged("gen_db32.fil"), ShapeFile(kShipped));
  // The folder name, the backslash and the 12 characters of "gen_db32.fil" make 1003 characters
  // even before the scratch folder's path. As no user's copy exists there, the staged file would
  // otherwise be put in place as a first install; it has to stay staged.
  f_.context().shapeDbDir = f_.dir() / (std::string(990, 'd') + "\\");
  Merge("gen_db32.fil");
  EXPECT_EQ(StagingListing(), "gen_db32.fil");
}

TEST_F(ShapeMerge, SomethingUnreadableInTheUsersPlaceIsNotReplaced) {
  WriteBytes(f_.Staged("gen_db32.fil"), ShapeFile(kShipped));
  // A folder under the user's file name must not be taken for a missing copy, which would send the
  // staged file into its place.
  MakeDirectory(f_.Db("gen_db32.fil"));
  Merge("gen_db32.fil");
  EXPECT_TRUE(IsDirectory(f_.Db("gen_db32.fil")));
  EXPECT_EQ(StagingListing(), "gen_db32.fil");
}

TEST_F(ShapeMerge, ShippedDatabasesLargerThanTenThousandRecordsMerge) {
  ShapeRows shipped;
  // The version sits at index 2, the first slot that counts, so the mark is 3.05. The user's
  // s10040 matches a shipped name beyond the ten-thousandth record, which shows that the late
  // names are known as well.
  for (int k = 0; k < 10050; ++k) shipped.push_back({"S" + std::to_string(k), k, k == 2 ? 3.0 : 0.0});
  WriteBytes(f_.Staged("gen_db32.fil"), ShapeFile(shipped));
  WriteBytes(f_.Db("gen_db32.fil"), ShapeFile({{"s10040", 1, 0}, {"MINE", 2, 0}}));
  Merge("gen_db32.fil");
  ShapeRows expected = shipped;
  expected.push_back({"MINE", 2, 3.05});
  EXPECT_EQ(ReadShapeRows(f_.Db("gen_db32.fil")), expected);
}

// ---- failures part-way ----

TEST_F(ShapeMerge, NoBackupNoReplacement) {
  const std::string shipped = ShapeFile(kShipped), user = ShapeFile(kUser);
  // The backup's copy and the merged file are each written to a temporary
  // file and renamed into place.
  const std::pair<const char*, std::string> faultsOn[] = {{"WriteFile", TempFileFor("db/gen_db32.BAK")},
                                                          {"MoveFileExA", "db/gen_db32.BAK"},
                                                          {"WriteFile", TempFileFor("db/gen_db32.fil")},
                                                          {"MoveFileExA", "db/gen_db32.fil"}};
  // The faults follow the order of the work: backup written, backup renamed, merged file written,
  // merged file renamed. The user's copy is replaced by the last step, so a fault at any of the
  // four must leave it as it was.
  for (const auto& [operation, file] : faultsOn) {
    SCOPED_TRACE(std::string(operation) + " on " + file);
    SampleProgramFolder f;
    WriteBytes(f.Staged("gen_db32.fil"), shipped);
    WriteBytes(f.Db("gen_db32.fil"), user);
    {
      FaultFileOps faults;
      faults.FailOn(operation, file);
      MergeStaged(f, "gen_db32.fil");
      // Without this check a misspelt file name would let the merge succeed with no fault met; the
      // count shows that the planned step was reached, and once.
      EXPECT_EQ(faults.faults(), 1);
    }
    EXPECT_TRUE(ReadBytes(f.Db("gen_db32.fil")) == user);
    EXPECT_TRUE(ReadBytes(f.Staged("gen_db32.fil")) == shipped);
    EXPECT_EQ(ListFolder(f.Staged("")), "gen_db32.fil");  // no temporary file
  }
}

TEST_F(ShapeMerge, SpecialCaseWithoutItsBackupKeepsTheReference) {
  WriteBytes(f_.Staged("aiscdb32.fil"), ShapeFile(kShipped));
  WriteBytes(f_.Staged("AISCDB32_Reference.FIL"), ShapeFile(kReference));
  WriteBytes(f_.Db("aiscdb32.fil"), ShapeFile(kOldUser));
  {
    FaultFileOps faults;
    // The rename that puts the backup in place fails. The reference must then survive along with
    // the staged file, because a later run needs both to do the special case again.
    faults.FailOn("MoveFileExA", "aiscdb32_Backup.fil");
    Merge("aiscdb32.fil");
  }
  EXPECT_EQ(ReadBytes(f_.Db("aiscdb32.fil")), ShapeFile(kOldUser));
  EXPECT_EQ(DbListing(), "aiscdb32.fil");
  EXPECT_EQ(StagingListing(), "AISCDB32_Reference.FIL aiscdb32.fil");
  EXPECT_EQ(ReadBytes(f_.Staged("aiscdb32.fil")), ShapeFile(kShipped));
}

// Whichever file operation fails, the user's copy is either as it was or
// the complete merge with its backup beside it, and no temporary file stays.
TEST_F(ShapeMerge, AFailureAnywhereNeverCorruptsTheUsersCopy) {
  const std::string shipped = ShapeFile(kShipped), user = ShapeFile(kUser), merged = ShapeFile(kMerged);
  long calls = 0;
  {
    SampleProgramFolder f;
    WriteBytes(f.Staged("gen_db32.fil"), shipped);
    WriteBytes(f.Db("gen_db32.fil"), user);
    // This run sets no fault and counts the file operations of a full merge. The runs below start
    // from the same files, so the n-th call there is the same step as here.
    FaultFileOps counter;
    MergeStaged(f, "gen_db32.fil");
    calls = counter.calls();
  }
  // A count of 0 would let the loop below pass without trying anything.
  ASSERT_GT(calls, 10);
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    SampleProgramFolder f;
    WriteBytes(f.Staged("gen_db32.fil"), shipped);
    WriteBytes(f.Db("gen_db32.fil"), user);
    {
      FaultFileOps faults;
      faults.FailAt(n);
      MergeStaged(f, "gen_db32.fil");
    }
    const std::string after = ReadBytes(f.Db("gen_db32.fil"));
    EXPECT_TRUE(after == user || after == merged);
    // The backup is required once the merged file is in place. Before that a fault may come ahead
    // of the backup or after it, so neither state is asserted.
    if (after == merged) {
      EXPECT_TRUE(ReadBytes(f.Db("gen_db32.BAK")) == user);
    }
    // The staged file may remain even after a complete merge, when its removal is the call that
    // fails; anything else in the folder would be a leftover.
    const std::string staging = ListFolder(f.Staged(""));
    EXPECT_TRUE(staging == "" || staging == "gen_db32.fil") << staging;
  }
}

}  // namespace
