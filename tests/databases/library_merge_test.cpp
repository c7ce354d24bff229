// The library merge shared by the moving-load and the response-spectra
// libraries, run over both formats: which files change in each situation,
// the records of the merged library, inputs that must change nothing, and
// failing file operations. Each format brings its builders, its decoder and
// the cases only its layout has.
#include "databases/library_merge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/library_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_run.h"
#include "tests/support/step_doors.h"

namespace {

using Bytes = std::optional<std::string>;

// A record as the cases state it: its name field, its item count, and a
// seed from which its values follow, so that two records of one name can be
// told apart.
struct Rec {
  // The bytes of the name field as given; some cases put a NUL and further bytes inside it, so it
  // is not always plain text.
  std::string name;
  int items;
  int seed;
};
using Recs = std::vector<Rec>;

// One file that the merge must refuse: the label shown when a check fails, and the complete
// contents of the file.
struct MalformedCase {
  const char* what;
  std::string bytes;
};

// What the shared tests need to know about one library, held as functions and member pointers so
// that a single test body runs over both formats. The constants below fill it by position, so a
// field added or moved here must be added or moved in both of them.
struct Format {
  const char* name;
  // Gives 1 when the user's file ends up as the merge wants it, identical libraries included, and
  // 0 when there is nothing to install or the merge gives up.
  int (*merge)(const InstallContext& context);
  // The LibraryFolders method that gives this library's staged, user and backup paths.
  LibraryPaths (LibraryFolders::*paths)() const;
  // The context field holding the path of the user's library. Two tests assign through it to give
  // the merge another spelling of that path.
  std::string InstallContext::*userPath;
  const char* baseName;  // of the library's files
  // Width of the name field in bytes. A record without items is this long plus 4 bytes for its
  // count.
  std::size_t nameSize;
  // Takes the count to write without regard to the records that follow, so the cases can build
  // files whose count is negative or too high.
  std::string (*header)(std::int32_t count);
  std::string (*record)(const Rec& rec);
  // One line per record of a library the merge wrote, every value shown;
  // the fixture's decoder fails the test when the file is not well-formed.
  std::vector<std::string> (*decode)(const std::string& bytes);
  // Malformed libraries that only this layout can hold.
  std::vector<MalformedCase> (*ownMalformed)();
};

// ---- the moving-load library ----

MovingLoad AsLoad(const Rec& r) { return Load(r.name, r.items, r.seed); }
// The table needs a function of one argument, while MovingLoadHeaderBytes also accepts a name
// width; leaving the width out here gives the normal header.
std::string LoadHeader(std::int32_t count) { return MovingLoadHeaderBytes(count); }
std::string LoadRecord(const Rec& r) { return MovingLoadRecordBytes(AsLoad(r)); }
// Records become text lines so that both formats can be compared as the same type, and a failed
// check prints the names and values that differ.
std::vector<std::string> DecodeLoads(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const MovingLoad& load : DecodeMovingLoadLibrary(bytes)) {
    std::ostringstream line;
    line << '"' << Printable(load.name) << "\":";
    for (const MovingLoadEntry& e : load.entries) line << ' ' << e.first << '/' << e.second << '/' << e.third;
    lines.push_back(line.str());
  }
  return lines;
}
// The header of this layout states the name width, which is 32 in a good file. The first two cases
// are one off on either side with an otherwise good record, so the width alone is at fault. The
// third has no record to read, which shows that the width is checked even when the count is 0.
std::vector<MalformedCase> LoadOwnMalformed() {
  const std::string good = LoadRecord({"Good", 2, 1});
  return {
      {"a name width of 31 in the header", MovingLoadHeaderBytes(1, 31) + good},
      {"a name width of 33 in the header", MovingLoadHeaderBytes(1, 33) + good},
      {"a name width of 0 with no records", MovingLoadHeaderBytes(0, 0)},
  };
}

// ---- the response-spectra library ----

Spectrum AsSpectrum(const Rec& r) { return Spec(r.name, r.items, r.seed); }
std::string SpectraHeader(std::int32_t count) { return Int32Bytes(count); }
std::string SpectraRecord(const Rec& r) { return SpectrumRecordBytes(AsSpectrum(r)); }
// A spectrum keeps its values in two parallel vectors, so each item is printed as the pair at one
// index. The loop runs over the first vector and relies on the second being at least as long.
std::vector<std::string> DecodeSpectra(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const Spectrum& s : DecodeSpectraLibrary(bytes)) {
    std::ostringstream line;
    line << '"' << Printable(s.name) << "\":";
    for (std::size_t i = 0; i < s.first.size(); ++i) line << ' ' << s.first[i] << '/' << s.second[i];
    lines.push_back(line.str());
  }
  return lines;
}
// The malformed-library test calls this through the table without a null check, so a format with
// no cases of its own still needs a function that returns an empty list.
std::vector<MalformedCase> NoOwnMalformed() { return {}; }

// Alone runs the merge and yields its full report; MergeResult reduces that to the 0 or 1 that
// most tests compare. The counting test needs the report itself and so bypasses this wrapper.
int MergeMovingLoads(const InstallContext& context) { return MergeResult(Alone(MergeMovingLoadLibrary, context)); }
int MergeSpectra(const InstallContext& context) { return MergeResult(Alone(MergeSpectraLibrary, context)); }

// The name is more than a label: the counting test compares it with "MovingLoads" to pick the
// merge function, and it also becomes the suffix of the generated test names.
const Format kMovingLoads = {"MovingLoads",  &MergeMovingLoads, &LibraryFolders::movingLoad,
                             &InstallContext::movingLoadLibPath, "ml_lib32", 32, &LoadHeader, &LoadRecord,
                             &DecodeLoads,   &LoadOwnMalformed};
// The header here is the record count alone, with no name width, and the name field is 80 bytes.
const Format kSpectra = {"ResponseSpectra", &MergeSpectra, &LibraryFolders::spectra,
                         &InstallContext::spectraLibPath, "rspect32", 80, &SpectraHeader, &SpectraRecord,
                         &DecodeSpectra,    &NoOwnMalformed};

// Fixture run once per format. The parameter is a pointer to one of the constants above, which
// live for the whole program, so it stays valid in each test.
class LibraryMerge : public ::testing::TestWithParam<const Format*> {
 protected:
  const Format& format() const { return *GetParam(); }
  int Merge(const InstallContext& context) const { return format().merge(context); }
  int Merge(const LibraryFolders& folders) const { return Merge(folders.context()); }
  LibraryPaths PathsIn(const LibraryFolders& folders) const { return (folders.*format().paths)(); }

  // Builds a well-formed library, as the count in the header is taken from the list itself. Tests
  // that want a wrong count or stray bytes join header and records by hand.
  std::string Library(const Recs& recs) const {
    std::string bytes = format().header(static_cast<std::int32_t>(recs.size()));
    for (const Rec& r : recs) bytes += format().record(r);
    return bytes;
  }
  std::vector<std::string> Decoded(const std::string& bytes) const { return format().decode(bytes); }

  // A name that fills the whole name field, and one a character shorter.
  std::string FullName(char c) const { return std::string(format().nameSize, c); }

  // The two lists share one name, HL-93, in different letter case and with different items: 4 in
  // the shipped record and 1 in the user's. If the wrong record were kept, the merged bytes would
  // show it.
  const Recs shipped_ = {{"HS20-44", 3, 1}, {"HL-93", 4, 2}};
  const Recs user_ = {{"hl-93", 1, 7}, {"Crane", 2, 8}};
  // The shipped records unchanged, then Crane, the one user record whose name the shipped list
  // lacks.
  const Recs merged_ = {{"HS20-44", 3, 1}, {"HL-93", 4, 2}, {"Crane", 2, 8}};
};

TEST_P(LibraryMerge, TakesTheDecisionOfEachSituation) {
  const std::string shipped = Library(shipped_), user = Library(user_), merged = Library(merged_);
  // The extra bytes tell a plain copy from a rewrite: a library rebuilt from its counted records
  // would lose them.
  const std::string shippedWithTail = shipped + "tail";
  // For the files, nullopt means that the file is absent, before the merge as well as after it. A
  // backup is expected only where the user's library is actually changed, so identical libraries
  // leave none.
  struct Case {
    const char* situation;
    Bytes shipped, user;
    int result;
    Bytes userAfter, backup;
  } cases[] = {
      {"no staged library", std::nullopt, user, 0, user, std::nullopt},
      {"neither library", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
      // Installed byte for byte, bytes after the counted records included.
      {"no user's library: installed as shipped", shippedWithTail, std::nullopt, 1, shippedWithTail, std::nullopt},
      {"identical libraries", user, user, 1, user, std::nullopt},
      {"libraries that differ", shipped, user, 1, merged, user},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // New folders for each case, so no backup or staged file of an earlier case can satisfy a
    // check.
    LibraryFolders folders;
    const LibraryPaths paths = PathsIn(folders);
    if (c.shipped) WriteBytes(paths.staged, *c.shipped);
    if (c.user) WriteBytes(paths.user, *c.user);
    EXPECT_EQ(Merge(folders), c.result);
    EXPECT_EQ(FileBytes(paths.user), c.userAfter);
    EXPECT_EQ(FileBytes(paths.backup), c.backup);
    // The staged copy is gone in all five situations, also where the user's library already had
    // the same bytes.
    EXPECT_FALSE(PathExists(paths.staged));
    EXPECT_EQ(folders.TempFilesLeft(), "");
  }
}

TEST_P(LibraryMerge, ShippedRecordsStandAndUserOnlyRecordsFollowThem) {
  // For a name field of 32 bytes these are 32 times A, 32 times a, and 31 times a. The first two
  // are one name apart from case; the third is a name of its own, and a comparison that stopped
  // one character early would wrongly drop it.
  const std::string full = FullName('A'), fullLower = FullName('a'), shorter = FullName('a').substr(1);
  // Names with an embedded NUL are built with an explicit length, since a plain literal would end
  // at the NUL: "HS20", the NUL and "old" make 8 bytes. There the names HS20 and hs20 match
  // although the bytes after the NUL differ, while the Truck record keeps its trailing xyz in the
  // merged library.
  struct Case {
    const char* what;
    Recs shipped, user, merged;
  } cases[] = {
      {"a name equal but for letter case is dropped, whatever its values",
       {{"HS20-44", 3, 1}},
       {{"hs20-44", 5, 9}, {"Hs20-44", 0, 4}},
       {{"HS20-44", 3, 1}}},
      {"records keep their order: shipped first, then the user's",
       {{"B", 1, 1}, {"A", 1, 2}},
       {{"Z", 1, 3}, {"a", 2, 4}, {"Y", 1, 5}},
       {{"B", 1, 1}, {"A", 1, 2}, {"Z", 1, 3}, {"Y", 1, 5}}},
      {"two user records of one new name are both appended, in order",
       {{"Zone 4", 1, 1}},
       {{"Mine", 3, 2}, {"Other", 1, 3}, {"MINE", 2, 4}},
       {{"Zone 4", 1, 1}, {"Mine", 3, 2}, {"Other", 1, 3}, {"MINE", 2, 4}}},
      {"an empty shipped library takes every user record",
       {},
       {{"X", 2, 1}, {"Y", 0, 2}},
       {{"X", 2, 1}, {"Y", 0, 2}}},
      {"an empty user's library leaves the shipped records", {{"X", 2, 1}}, {}, {{"X", 2, 1}}},
      {"bytes after the NUL take no part in the name and are kept",
       {{std::string("HS20\0old", 8), 1, 1}},
       {{std::string("hs20\0new", 8), 2, 2}, {std::string("Truck\0xyz", 9), 1, 3}},
       {{std::string("HS20\0old", 8), 1, 1}, {std::string("Truck\0xyz", 9), 1, 3}}},
      {"a name that fills its field without NUL is compared whole",
       {{full, 1, 1}},
       {{fullLower, 1, 2}, {shorter, 1, 3}},
       {{full, 1, 1}, {shorter, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = PathsIn(folders);
    const std::string user = Library(c.user);
    WriteBytes(paths.staged, Library(c.shipped));
    WriteBytes(paths.user, user);
    EXPECT_EQ(Merge(folders), 1);
    // The expected library is built and decoded in the same way, so a mismatch is reported record
    // by record.
    EXPECT_EQ(Decoded(ReadBytes(paths.user)), Decoded(Library(c.merged)));
    // A backup is expected even when the user's library holds no records, as its bytes still
    // differ from the shipped ones.
    EXPECT_EQ(FileBytes(paths.backup), user);
    EXPECT_FALSE(PathExists(paths.staged));
  }
}

TEST_P(LibraryMerge, RecordWithoutItemsIsAppendedAsNameAndCount) {
  const Rec empty = {"Empty", 0, 0};
  // Fixes the layout that the test is about: with no items, the name field is followed only by a
  // 4-byte count, which makes 36 bytes for moving loads and 84 for spectra.
  ASSERT_EQ(format().record(empty).size(), format().nameSize + 4);
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  const std::string shipped = Library(shipped_);
  WriteBytes(paths.staged, shipped);
  WriteBytes(paths.user, Library({empty}));
  EXPECT_EQ(Merge(folders), 1);
  // The merged file is the shipped one with its count raised and the bare
  // record added.
  const std::size_t headerSize = format().header(0).size();
  // Two shipped records and one new one give a count of 3. The shipped bytes are taken from behind
  // their old header, so this also shows that those records are carried over unchanged.
  EXPECT_EQ(ReadBytes(paths.user), format().header(3) + shipped.substr(headerSize) + format().record(empty));
}

// The header's count, not the file's length, decides which records exist. A user's file with a
// count of 1 followed by U and Extra contributes U alone, and a shipped count of -3 is read as no
// records, where a negative item count inside a record makes the file malformed.
TEST_P(LibraryMerge, BytesAfterTheCountedRecordsAreDropped) {
  const Rec s = {"S", 2, 1}, u = {"U", 1, 2}, extra = {"Extra", 1, 3};
  const auto& header = format().header;
  const auto& record = format().record;
  struct Case {
    const char* what;
    std::string shipped, user;
    Recs merged;
  } cases[] = {
      {"trailing bytes in both", Library({s}) + "junk", Library({u}) + "\x01\x02", {s, u}},
      {"a whole record after the counted ones", Library({s}) + record(extra),
       header(1) + record(u) + record(extra), {s, u}},
      {"a negative shipped count counts as none", header(-3) + record(s), Library({u}), {u}},
      {"a user's count of 0 means no records", Library({s}), header(0) + record(u), {s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = PathsIn(folders);
    WriteBytes(paths.staged, c.shipped);
    WriteBytes(paths.user, c.user);
    EXPECT_EQ(Merge(folders), 1);
    EXPECT_EQ(Decoded(ReadBytes(paths.user)), Decoded(Library(c.merged)));
    // The backup is the user's file as it was, so the bytes that the merged library drops can
    // still be found there.
    EXPECT_EQ(FileBytes(paths.backup), c.user);
  }
}

TEST_P(LibraryMerge, LibrariesAtAndBeyondTheShippedSizesMerge) {
  // In each row the user's count must not exceed the shipped one. A "SHIP n" record is expected to
  // be dropped, which holds only if "Ship n" exists among the shipped records.
  const struct {
    const char* what;
    int shipped, user, items;
  } sizes[] = {
      {"more than a thousand short records", 1500, 1200, 3},
      {"100 records of 55 items against 100 of the user's", 100, 100, 55},
      {"more records and longer ones", 180, 150, 300},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.what);
    Recs shipped, user, merged;
    // Item counts run from 0 up to the row's limit, so records without items are mixed in with the
    // longest ones; with a limit of 3 they go 0, 1, 2, 3, 0 and so on.
    for (int i = 0; i < size.shipped; ++i) shipped.push_back({"Ship " + std::to_string(i), i % (size.items + 1), i});
    // Every third user record repeats a shipped name in another letter case.
    for (int i = 0; i < size.user; ++i)
      user.push_back({(i % 3 ? "Mine " : "SHIP ") + std::to_string(i), 1 + i % size.items, -i});
    // The expected result is worked out from the name prefix alone. In the first row 400 of the
    // 1200 user records repeat a shipped name, so 800 follow the 1500 shipped ones and the merged
    // library has 2300.
    merged = shipped;
    for (const Rec& r : user) {
      if (r.name.compare(0, 4, "Mine") == 0) merged.push_back(r);
    }
    LibraryFolders folders;
    const LibraryPaths paths = PathsIn(folders);
    WriteBytes(paths.staged, Library(shipped));
    WriteBytes(paths.user, Library(user));
    EXPECT_EQ(Merge(folders), 1);
    // Compared as whole files, so the count in the header, the order and the values must all
    // agree.
    EXPECT_EQ(ReadBytes(paths.user), Library(merged));
  }
}

TEST_P(LibraryMerge, MalformedLibraryChangesNothing) {
  const auto& header = format().header;
  const std::string good = format().record({"Good", 2, 1});
  // The bare name field, without the item count behind it, from which the cases build records that
  // break off or carry a false count.
  const std::string name = good.substr(0, format().nameSize);
  // The faults sit at different depths: in the header, in a name, in an item count and in the
  // items. Several come after a complete good record, so they are found only if the whole file is
  // checked before anything is written. In the case with too few items, the offset name.size() + 4
  // skips the name and the count of the good record.
  std::vector<MalformedCase> malformed = {
      {"a negative item count", header(2) + good + name + Int32Bytes(-1)},
      {"fewer records than counted", header(3) + good + good},
      {"fewer items than counted", header(1) + name + Int32Bytes(2) + good.substr(name.size() + 4, 20)},
      {"a file cut inside the last item", header(1) + good.substr(0, good.size() - 1)},
      {"a file cut inside a name", header(2) + good + name.substr(0, 10)},
      {"a file cut inside the header", header(1).substr(0, header(1).size() - 2)},
      {"an empty file", ""},
  };
  for (const MalformedCase& own : format().ownMalformed()) malformed.push_back(own);
  const std::string shipped = Library(shipped_), user = Library(user_);
  for (const MalformedCase& m : malformed) {
    // Each fault is tried on both sides while the other library is good, so the refusal can come
    // only from the malformed one.
    for (const bool inShipped : {true, false}) {
      SCOPED_TRACE(std::string(m.what) + (inShipped ? " in the shipped library" : " in the user's library"));
      LibraryFolders folders;
      const LibraryPaths paths = PathsIn(folders);
      const std::string staged = inShipped ? m.bytes : shipped;
      const std::string mine = inShipped ? user : m.bytes;
      WriteBytes(paths.staged, staged);
      WriteBytes(paths.user, mine);
      EXPECT_EQ(Merge(folders), 0);
      // The staged library stays too, even when it is the malformed one; the merge itself does not
      // delete it.
      EXPECT_EQ(FileBytes(paths.staged), staged);
      EXPECT_EQ(FileBytes(paths.user), mine);
      EXPECT_FALSE(PathExists(paths.backup));
      EXPECT_EQ(folders.TempFilesLeft(), "");
    }
  }
}

TEST_P(LibraryMerge, ReadOnlyFilesAreMergedAndAnOldBackupReplaced) {
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  WriteBytes(paths.staged, Library(shipped_));
  WriteBytes(paths.user, Library(user_));
  WriteBytes(paths.backup, "an older backup");
  // The attribute is set after the files are written. It covers all three files the merge has to
  // deal with: the staged one it removes, the user's library it replaces and the old backup it
  // overwrites.
  for (const std::string& p : {paths.staged, paths.user, paths.backup}) SetReadOnly(p, true);
  EXPECT_EQ(Merge(folders), 1);
  EXPECT_EQ(ReadBytes(paths.user), Library(merged_));
  EXPECT_EQ(ReadBytes(paths.backup), Library(user_));
  EXPECT_FALSE(PathExists(paths.staged));
}

TEST_P(LibraryMerge, UserLibraryNamedInOtherLetterCaseIsReplacedWhereItIs) {
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  WriteBytes(paths.staged, Library(shipped_));
  WriteBytes(paths.user, Library(user_));
  std::string upper = format().baseName;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Member access binds tighter than the .* operator, so format().userPath is evaluated first and
  // then picks the field of the context to assign. The change is made in the folders' own context,
  // which Merge(folders) passes on.
  folders.context().*format().userPath = folders.root() + "USER\\" + upper + ".FIL";
  EXPECT_EQ(Merge(folders), 1);
  EXPECT_EQ(ReadBytes(paths.user), Library(merged_));
  EXPECT_EQ(ReadBytes(folders.userDir() + upper + ".BAK"), Library(user_));
  // One library, whatever letter case its name keeps, and its backup.
  std::string names = ListFolder(folders.userDir());
  for (char& c : names) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Exactly two names, the backup first. If the merge had created a second library beside the old
  // one, or left a temporary file, the list would be longer.
  EXPECT_EQ(names, std::string(format().baseName) + ".bak " + format().baseName + ".fil");
}

TEST_P(LibraryMerge, PathTooLongSkipsTheMerge) {
  // Repeated separators count as one to the file layer, so these paths name
  // the real files but are longer than the product handles.
  const std::string many(1000, '\\');
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  // Each row lengthens one path and keeps the other usable, so each path's length must be checked
  // on its own.
  const struct {
    const char* what;
    std::string programDir, userPath;
  } cases[] = {
      {"program folder", folders.root() + "prog" + many, folders.context().*format().userPath},
      {"user's library", folders.context().programDir, folders.root() + "user" + many + format().baseName + ".fil"},
  };
  const std::string shipped = Library(shipped_), user = Library(user_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(paths.staged, shipped);
    WriteBytes(paths.user, user);
    // The long paths go into a copy of the context, so the next row starts again from the normal
    // ones.
    InstallContext run = folders.context();
    run.programDir = c.programDir;
    run.*format().userPath = c.userPath;
    EXPECT_EQ(Merge(run), 0);
    EXPECT_EQ(FileBytes(paths.staged), shipped);
    EXPECT_EQ(FileBytes(paths.user), user);
    EXPECT_FALSE(PathExists(paths.backup));
    EXPECT_EQ(folders.TempFilesLeft(), "");
  }
}

// A library that cannot be opened must not be taken for one that is absent. In that case the
// shipped library would be installed over it and the user's records lost, with no backup made.
TEST_P(LibraryMerge, UserLibraryThatCannotBeReadIsNotOverwritten) {
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  const std::string shipped = Library(shipped_), user = Library(user_);
  WriteBytes(paths.staged, shipped);
  WriteBytes(paths.user, user);
  {
    // The inner block ends the injected fault before the checks below read the same files.
    FaultFileOps ops;
    // Another program holds the user's library when it is first opened.
    ops.FailOn("CreateFileA", paths.user, FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(Merge(folders), 0);
  }
  EXPECT_EQ(FileBytes(paths.staged), shipped);
  EXPECT_EQ(FileBytes(paths.user), user);
  EXPECT_FALSE(PathExists(paths.backup));
  EXPECT_EQ(folders.TempFilesLeft(), "");
}

TEST_P(LibraryMerge, FailedBackupOrWriteLeavesTheLibrariesAsTheyWere) {
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  const std::string shipped = Library(shipped_), user = Library(user_);
  // The backup's copy fails: its write, its flush or its rename.
  for (const char* operation : {"WriteFile", "FlushFileBuffers", "MoveFileExA"}) {
    SCOPED_TRACE(operation);
    // The backup is written to a temporary file and then renamed, so the write and flush faults
    // are set on the temporary file and the rename fault on the final name. The std::string makes
    // this a comparison of text and not of pointers.
    const std::string file = operation == std::string("MoveFileExA") ? paths.backup : TempFileFor(paths.backup);
    // Both libraries are written anew for each operation, so every pass starts from the same
    // contents.
    WriteBytes(paths.staged, shipped);
    WriteBytes(paths.user, user);
    {
      FaultFileOps ops;
      ops.FailOn(operation, file, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
      EXPECT_EQ(Merge(folders), 0);
    }
    EXPECT_EQ(FileBytes(paths.staged), shipped);
    EXPECT_EQ(FileBytes(paths.user), user);
    // A backup taken before the failure holds the user's library.
    const Bytes backup = FileBytes(paths.backup);
    // Either no backup or a complete one is accepted; a partly written file under the backup's
    // name would fail here.
    EXPECT_TRUE(!backup || *backup == user);
    EXPECT_EQ(folders.TempFilesLeft(), "");
  }
}

// Every file operation of a merge failing in turn, once and from then on:
// the user's library is whole or merged, and after a single failure the
// shipped library is installed or still staged for the next run, never
// dropped with the user's library left as it was.
TEST_P(LibraryMerge, AnyFailingFileCallLeavesTheUserLibraryWholeOrMergedAndTheShippedOneStaged) {
  // Without a user's library the expected result is the shipped library itself; otherwise it is
  // the merged one.
  const struct {
    const char* situation;
    Bytes user;
    std::string result;
  } situations[] = {
      {"no user's library", std::nullopt, Library(shipped_)},
      {"libraries that differ", Library(user_), Library(merged_)},
  };
  for (const auto& s : situations) {
    SCOPED_TRACE(s.situation);
    LibraryFolders folders;
    ExpectMergeSafeUnderFaults(format().merge, folders, PathsIn(folders), Library(shipped_), s.user, s.result);
  }
}

// The merge counts its records of each kind and names every one, in order:
// a superseded record differs when its items are not the shipped record's
// (one item more, or one value changed); a malformed user's library holds
// the shipped one back for the next run, a malformed shipped one goes.
TEST_P(LibraryMerge, CountsEachKindOfRecordAndSaysWhatWaits) {
  // The table's merge function returns only 0 or 1, while this test reads the counts, names and
  // fates of the report, so it picks the underlying function by the format's name.
  const auto merge = std::string(format().name) == "MovingLoads" ? MergeMovingLoadLibrary : MergeSpectraLibrary;
  LibraryFolders folders;
  const LibraryPaths paths = PathsIn(folders);
  const Recs shipped = {{"HS20-44", 3, 1}, {"HL-93", 4, 2}, {"TANDEM", 2, 5}};
  // Against the shipped records, hl-93 has 5 items instead of 4, hs20-44 has the same items, and
  // Tandem has the same number of items from another seed. All three are superseded, but only the
  // first and the last differ; another letter case in the name does not count as a difference.
  Recs user = {{"hl-93", 5, 2}, {"hs20-44", 3, 1}, {"Tandem", 2, 6}};
  // Twenty-five new records are five more than the report names, so the count and the list of
  // names can be told apart.
  for (int i = 1; i <= 25; ++i) user.push_back({"U" + std::to_string(i), 1, i});
  WriteBytes(paths.staged, Library(shipped));
  WriteBytes(paths.user, Library(user));
  const InstallReport report = Alone(merge, folders.context());
  const FileOutcome* merged = nullptr;
  // Keeps the last merged outcome. The pointer refers into the report, which therefore has to
  // outlive it.
  for (const FileOutcome& o : report.outcomes) merged = o.event == Event::kMerged ? &o : merged;
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->counts.shipped, 3);
  EXPECT_EQ(merged->counts.carried, 25);
  EXPECT_EQ(merged->counts.superseded, 3);
  EXPECT_EQ(merged->counts.differing, 2);
  // The carried records are all in the user's file: the first twenty are named.
  std::vector<std::string> twenty;
  for (int i = 1; i <= 20; ++i) twenty.push_back("U" + std::to_string(i));
  EXPECT_EQ(merged->carriedNames, twenty);
  // Names are given as the user's library spells them and in its order, not as the shipped records
  // have them.
  EXPECT_EQ(merged->supersededNames, (std::vector<std::string>{"hl-93", "hs20-44", "Tandem"}));
  EXPECT_EQ(merged->differingNames, (std::vector<std::string>{"hl-93", "Tandem"}));

  // The header promises three records and only one follows.
  const std::string malformed = format().header(3) + format().record({"A", 1, 1});
  const struct {
    const char* what;
    bool shippedMalformed;
    Fate fate;
    Reason cause;
  } cases[] = {
      {"the user's library is malformed", false, Fate::kWaits, Reason::kMalformed},
      {"the shipped library is malformed", true, Fate::kGoes, Reason::kShippedMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(paths.staged, c.shippedMalformed ? malformed : Library(shipped_));
    WriteBytes(paths.user, c.shippedMalformed ? Library(user_) : malformed);
    const InstallReport r = Alone(merge, folders.context());
    // Stops the test here if the number of fates is wrong, since the next lines index the first
    // one.
    ASSERT_EQ(r.fates.size(), 1u);
    EXPECT_EQ(r.fates[0].fate, c.fate);
    EXPECT_EQ(r.fates[0].cause, c.cause);
    // The staged file is still there in both cases: at this point kGoes is a fate that the report
    // states, not a deletion already carried out.
    EXPECT_TRUE(PathExists(paths.staged));
  }
}

// The format's name becomes part of each test's name, so it has to be unique and made of
// characters that GoogleTest allows there, which rules out spaces and hyphens.
INSTANTIATE_TEST_SUITE_P(BothLibraries, LibraryMerge, ::testing::Values(&kMovingLoads, &kSpectra),
                         [](const ::testing::TestParamInfo<const Format*>& info) { return info.param->name; });

}  // namespace
