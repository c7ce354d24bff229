// The response-spectra library merge: its decisions, the spectra of the
// merged library, sizes beyond the shipped tables, and inputs that must
// change nothing. The flow is the one the moving-load merge shares; these
// cases hold it to the spectra layout.
#include "databases/response_spectra_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/library_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Spectra = std::vector<Spectrum>;
using Bytes = std::optional<std::string>;

// Two tests use these members, the one for a spectrum without points and the one for failing file
// calls. The table tests declare a LibraryFolders inside their loops instead, so that no row sees
// the library or backup an earlier row left.
class SpectraMerge : public ::testing::Test {
 protected:
  // Must stay declared before paths_, whose initializer calls it: members are initialized in the
  // order of declaration.
  LibraryFolders folders_;
  const LibraryPaths paths_ = folders_.spectra();
};

// The two libraries share one name, spelled in different letter case and with different point
// counts (3 shipped, 7 the user's). A merge that kept the wrong one of the pair would therefore
// not give kMerged.
const std::string kShipped = SpectraLibraryBytes({Spec("ASCE 7 Site B", 5, 1), Spec("NBCC Vancouver", 3, 2)});
const std::string kUser = SpectraLibraryBytes({Spec("nbcc vancouver", 7, 8), Spec("Site study", 2, 9)});
// Two shipped spectra, then the one user spectrum with a new name: 2 + 2 - 1 = 3.
const std::string kMerged =
    SpectraLibraryBytes({Spec("ASCE 7 Site B", 5, 1), Spec("NBCC Vancouver", 3, 2), Spec("Site study", 2, 9)});

TEST_F(SpectraMerge, TakesTheDecisionOfEachSituation) {
  struct Case {
    const char* situation;
    // nullopt stands for no file, both for what is laid out and for what is expected afterwards.
    // That differs from an empty string, which is a file of no bytes and counts as malformed.
    Bytes shipped, user;
    int result;
    Bytes userAfter, backup;
  } cases[] = {
      {"no staged library", std::nullopt, kUser, 0, kUser, std::nullopt},
      {"no user's library: installed as shipped", kShipped, std::nullopt, 1, kShipped, std::nullopt},
      {"identical libraries", kUser, kUser, 1, kUser, std::nullopt},
      {"libraries that differ", kShipped, kUser, 1, kMerged, kUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    LibraryFolders folders;
    const LibraryPaths paths = folders.spectra();
    if (c.shipped) WriteBytes(paths.staged, *c.shipped);
    if (c.user) WriteBytes(paths.user, *c.user);
    EXPECT_EQ(MergeSpectraLibrary(Context()), c.result);
    EXPECT_EQ(FileBytes(paths.user), c.userAfter);
    // Only libraries that differ leave a backup: with identical ones the result is also 1, but the
    // user's file had nothing to lose.
    EXPECT_EQ(FileBytes(paths.backup), c.backup);
    EXPECT_FALSE(PathExists(paths.staged));
  }
}

TEST_F(SpectraMerge, ShippedSpectraStandAndUserOnlySpectraFollowThem) {
  // 80 characters fill the name field and leave no room for a NUL. The 79-character name differs
  // from the full one only in its length, so a comparison that stopped one character early would
  // drop it wrongly.
  const std::string full(80, 'Q'), fullLower(80, 'q'), shorter(79, 'q');
  struct Case {
    const char* what;
    Spectra shipped, user, merged;
  } cases[] = {
      {"a name equal but for letter case is dropped, whatever its values",
       {Spec("Zone 4", 4, 1)},
       {Spec("ZONE 4", 9, 5), Spec("zone 4", 0, 6)},
       {Spec("Zone 4", 4, 1)}},
      {"two user spectra of one new name are both appended, in order",
       {Spec("Zone 4", 1, 1)},
       {Spec("Mine", 3, 2), Spec("Other", 1, 3), Spec("mine", 2, 4)},
       {Spec("Zone 4", 1, 1), Spec("Mine", 3, 2), Spec("Other", 1, 3), Spec("mine", 2, 4)}},
      {"an empty shipped library takes every user spectrum",
       {},
       {Spec("B", 2, 1), Spec("A", 1, 2)},
       {Spec("B", 2, 1), Spec("A", 1, 2)}},
      {"an empty user's library leaves the shipped spectra", {Spec("A", 2, 1)}, {}, {Spec("A", 2, 1)}},
      {"bytes after the NUL take no part in the name and are kept",
       {Spec(std::string("EQ1\0aaa", 7), 1, 1)},
       {Spec(std::string("eq1\0bbb", 7), 2, 2), Spec(std::string("New\0xyz", 7), 1, 3)},
       {Spec(std::string("EQ1\0aaa", 7), 1, 1), Spec(std::string("New\0xyz", 7), 1, 3)}},
      {"an 80-character name without NUL is compared whole",
       {Spec(full, 1, 1)},
       {Spec(fullLower, 1, 2), Spec(shorter, 1, 3)},
       {Spec(full, 1, 1), Spec(shorter, 1, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = folders.spectra();
    const std::string user = SpectraLibraryBytes(c.user);
    WriteBytes(paths.staged, SpectraLibraryBytes(c.shipped));
    WriteBytes(paths.user, user);
    EXPECT_EQ(MergeSpectraLibrary(Context()), 1);
    EXPECT_EQ(DecodeSpectraLibrary(ReadBytes(paths.user)), c.merged);
    // The backup holds the user's bytes from before the merge, even where no user spectrum was
    // dropped or the user's library counted none.
    EXPECT_EQ(FileBytes(paths.backup), user);
  }
}

TEST_F(SpectraMerge, SpectrumWithoutPointsIsAppendedAsNameAndCount) {
  const Spectrum empty = Spec("Flat", 0, 0);
  // 80 bytes of name and 4 of point count, with no values after them.
  ASSERT_EQ(SpectrumRecordBytes(empty).size(), 84u);
  WriteBytes(paths_.staged, kShipped);
  WriteBytes(paths_.user, SpectraLibraryBytes({empty}));
  EXPECT_EQ(MergeSpectraLibrary(Context()), 1);
  // Compared as bytes, not decoded: the new count is 2 shipped + 1 appended = 3, and substr(4)
  // drops the old count from the shipped library so that its records follow unchanged.
  EXPECT_EQ(ReadBytes(paths_.user), Int32Bytes(3) + kShipped.substr(4) + SpectrumRecordBytes(empty));
}

// The count at the start decides what is read. In the second row the user's count is 1, so "Extra"
// is left out although its record is whole; in the third, -1 reads as no spectra, so the shipped
// record behind it is left out too. A negative point count inside a record is malformed instead.
TEST_F(SpectraMerge, BytesAfterTheCountedSpectraAreDropped) {
  const Spectrum s = Spec("S", 2, 1), u = Spec("U", 1, 2);
  struct Case {
    const char* what;
    std::string shipped, user;
    Spectra merged;
  } cases[] = {
      {"trailing bytes in both", SpectraLibraryBytes({s}) + "junk", SpectraLibraryBytes({u}) + "\x01", {s, u}},
      {"a whole spectrum after the counted ones", SpectraLibraryBytes({s}),
       Int32Bytes(1) + SpectrumRecordBytes(u) + SpectrumRecordBytes(Spec("Extra", 1, 3)), {s, u}},
      {"a negative shipped count counts as none", Int32Bytes(-1) + SpectrumRecordBytes(s), SpectraLibraryBytes({u}),
       {u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = folders.spectra();
    WriteBytes(paths.staged, c.shipped);
    WriteBytes(paths.user, c.user);
    EXPECT_EQ(MergeSpectraLibrary(Context()), 1);
    EXPECT_EQ(DecodeSpectraLibrary(ReadBytes(paths.user)), c.merged);
  }
}

TEST_F(SpectraMerge, LibrariesAtAndBeyondTheShippedSizesMerge) {
  const struct {
    const char* what;
    // Keep user no larger than shipped: a "SHIPPED n" without a shipped partner would be appended
    // by the merge but be absent from the expected list.
    int shipped, user, points;
  } sizes[] = {
      {"100 shipped spectra of 55 points against 100 of the user's", 100, 100, 55},
      {"more spectra and longer ones", 180, 150, 300},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.what);
    Spectra shipped, user, merged;
    for (int i = 0; i < size.shipped; ++i) shipped.push_back(Spec("Shipped " + std::to_string(i), size.points, i));
    // Every third user spectrum repeats a shipped name in upper case.
    for (int i = 0; i < size.user; ++i) {
      // i = 3 gives "SHIPPED 3", which matches "Shipped 3", while i = 4 gives "Mine 4". Odd
      // spectra have one point fewer (54 instead of 55), so the records differ in length.
      user.push_back(Spec((i % 3 ? "Mine " : "SHIPPED ") + std::to_string(i), size.points - i % 2, -i));
    }
    // The first size expects 100 + 66 = 166 spectra, since 34 of the user's 100 repeat a shipped
    // name; the second expects 180 + 100 = 280.
    merged = shipped;
    for (const Spectrum& s : user) {
      if (s.name.compare(0, 4, "Mine") == 0) merged.push_back(s);
    }
    LibraryFolders folders;
    const LibraryPaths paths = folders.spectra();
    WriteBytes(paths.staged, SpectraLibraryBytes(shipped));
    WriteBytes(paths.user, SpectraLibraryBytes(user));
    EXPECT_EQ(MergeSpectraLibrary(Context()), 1);
    EXPECT_EQ(DecodeSpectraLibrary(ReadBytes(paths.user)), merged);
  }
}

TEST_F(SpectraMerge, MalformedLibraryChangesNothing) {
  const std::string good = SpectrumRecordBytes(Spec("Good", 2, 1));
  // The name field alone, from which the rows build a record that breaks off or carries a bad
  // count after a good one.
  const std::string name = good.substr(0, 80);
  const struct {
    const char* what;
    std::string bytes;
  } malformed[] = {
      {"a negative point count", Int32Bytes(2) + good + name + Int32Bytes(-5)},
      {"fewer spectra than counted", Int32Bytes(2) + good},
      {"a file cut inside the second array", Int32Bytes(1) + good.substr(0, good.size() - 1)},
      {"a file cut inside a name", Int32Bytes(2) + good + name.substr(0, 40)},
      {"an empty file", ""},
  };
  for (const auto& m : malformed) {
    // The other library is well formed each time, so the malformed one alone accounts for the
    // result.
    for (const bool inShipped : {true, false}) {
      SCOPED_TRACE(std::string(m.what) + (inShipped ? " in the shipped library" : " in the user's library"));
      LibraryFolders folders;
      const LibraryPaths paths = folders.spectra();
      const std::string shipped = inShipped ? m.bytes : kShipped;
      const std::string user = inShipped ? kUser : m.bytes;
      WriteBytes(paths.staged, shipped);
      WriteBytes(paths.user, user);
      EXPECT_EQ(MergeSpectraLibrary(Context()), 0);
      // Result 0 is also what a missing staged library gives; here the staged file must still be
      // there, byte for byte, whereas a merge that succeeds removes it.
      EXPECT_EQ(FileBytes(paths.staged), shipped);
      EXPECT_EQ(FileBytes(paths.user), user);
      EXPECT_FALSE(PathExists(paths.backup));
      EXPECT_EQ(folders.TempFilesLeft(), "");
    }
  }
}

TEST_F(SpectraMerge, AnyFailingFileCallLeavesTheUserLibraryWholeOrMerged) {
  // The pair that differs is used because its merged bytes are unlike the user's old ones, so the
  // two permitted outcomes can be told apart.
  ExpectMergeSafeUnderFaults(&MergeSpectraLibrary, folders_, paths_, kShipped, kUser, kMerged);
}

}  // namespace
