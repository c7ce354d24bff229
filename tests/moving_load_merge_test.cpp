// The moving-load library merge: which files change in each situation, the
// records of the merged library, and inputs that must change nothing.
#include "databases/moving_load_merge.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_file_ops.h"
#include "tests/support/library_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Loads = std::vector<MovingLoad>;
using Bytes = std::optional<std::string>;

// Each test gets its own folders, because gtest builds the fixture anew for every test. The
// table-driven tests build a further LibraryFolders inside their loop and check that one's paths
// after merging with Context(), so they rely on Context() naming the folders built last.
class MovingLoadMerge : public ::testing::Test {
 protected:
  // An absent value writes nothing and removes nothing, so a test that lays files repeatedly must
  // pass both libraries to reset them.
  void Lay(const Bytes& shipped, const Bytes& user) {
    if (shipped) WriteBytes(paths_.staged, *shipped);
    if (user) WriteBytes(paths_.user, *user);
  }
  // Nothing changed: the user's library and the staged library as they
  // were, no backup and no temporary file.
  void ExpectUntouched(const Bytes& shipped, const Bytes& user) {
    // A missing file reads as nullopt, so these comparisons cover presence as well as content. The
    // backup must be absent, so this check does not suit a test that lays one beforehand.
    EXPECT_EQ(FileBytes(paths_.staged), shipped);
    EXPECT_EQ(FileBytes(paths_.user), user);
    EXPECT_EQ(FileBytes(paths_.backup), std::nullopt);
    EXPECT_EQ(folders_.TempFilesLeft(), "");
  }

  // Must stay declared before paths_, whose initializer calls it: members are initialized in
  // declaration order.
  LibraryFolders folders_;
  const LibraryPaths paths_ = folders_.movingLoad();
};

// The last argument of Load differs between the libraries, so a record taken from the wrong one
// shows in a comparison.
const std::string kShipped = MovingLoadLibraryBytes({Load("HS20-44", 3, 1), Load("HL-93", 4, 2)});
const std::string kUser = MovingLoadLibraryBytes({Load("hl-93", 1, 7), Load("Crane", 2, 8)});
// "hl-93" is dropped because the shipped "HL-93" matches it but for letter case. "Crane" is new
// and follows the two shipped records.
const std::string kMerged = MovingLoadLibraryBytes({Load("HS20-44", 3, 1), Load("HL-93", 4, 2), Load("Crane", 2, 8)});

// The merge returns 1 when it has dealt with a staged library and 0 when there was none. A backup
// is expected only where the user's library is really changed: not for a first install, nor for
// identical bytes.
TEST_F(MovingLoadMerge, TakesTheDecisionOfEachSituation) {
  // The extra bytes show that a first install keeps the shipped file byte for byte, whereas a
  // merge drops what follows the counted records.
  const std::string shippedWithTail = kShipped + "tail";
  struct Case {
    const char* situation;
    Bytes shipped, user;
    int result;
    // nullopt here means that the file must not exist afterwards.
    Bytes userAfter, backup;
  } cases[] = {
      {"no staged library", std::nullopt, kUser, 0, kUser, std::nullopt},
      {"neither library", std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt},
      {"no user's library: installed as shipped", shippedWithTail, std::nullopt, 1, shippedWithTail, std::nullopt},
      {"identical libraries", kUser, kUser, 1, kUser, std::nullopt},
      {"libraries that differ", kShipped, kUser, 1, kMerged, kUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    // New folders for each case, so that a library or backup left by one case cannot decide the
    // next.
    LibraryFolders folders;
    const LibraryPaths paths = folders.movingLoad();
    if (c.shipped) WriteBytes(paths.staged, *c.shipped);
    if (c.user) WriteBytes(paths.user, *c.user);
    EXPECT_EQ(MergeMovingLoadLibrary(Context()), c.result);
    EXPECT_EQ(FileBytes(paths.user), c.userAfter);
    EXPECT_EQ(FileBytes(paths.backup), c.backup);
    EXPECT_FALSE(PathExists(paths.staged));
    EXPECT_EQ(folders.TempFilesLeft(), "");
  }
}

// User names are checked against the shipped names only, not against each other, which is why both
// "Mine" and "MINE" survive. In every case the two files differ, so a backup is always expected,
// even when the user's library is empty.
TEST_F(MovingLoadMerge, ShippedRecordsStandAndUserOnlyRecordsFollowThem) {
  // 32 characters fill the name field and leave no room for a NUL. The lower-case one equals the
  // full name and is dropped; the one of 31 is a different name and is kept.
  const std::string full(32, 'A'), fullLower(32, 'a'), shorter(31, 'a');
  struct Case {
    const char* what;
    Loads shipped, user, merged;
  } cases[] = {
      {"a name equal but for letter case is dropped, whatever its values",
       {Load("HS20-44", 3, 1)},
       {Load("hs20-44", 5, 9), Load("Hs20-44", 0, 4)},
       {Load("HS20-44", 3, 1)}},
      {"records keep their order: shipped first, then the user's",
       {Load("B", 1, 1), Load("A", 1, 2)},
       {Load("Z", 1, 3), Load("a", 2, 4), Load("Y", 1, 5)},
       {Load("B", 1, 1), Load("A", 1, 2), Load("Z", 1, 3), Load("Y", 1, 5)}},
      {"two user records of one new name are both appended",
       {Load("HL-93", 1, 1)},
       {Load("Mine", 1, 2), Load("MINE", 2, 3)},
       {Load("HL-93", 1, 1), Load("Mine", 1, 2), Load("MINE", 2, 3)}},
      {"an empty shipped library takes every user record",
       {},
       {Load("X", 2, 1), Load("Y", 0, 2)},
       {Load("X", 2, 1), Load("Y", 0, 2)}},
      {"an empty user's library leaves the shipped records", {Load("X", 2, 1)}, {}, {Load("X", 2, 1)}},
      {"bytes after the NUL take no part in the name and are kept",
       {Load(std::string("HS20\0old", 8), 1, 1)},
       {Load(std::string("hs20\0new", 8), 2, 2), Load(std::string("Truck\0xyz", 9), 1, 3)},
       {Load(std::string("HS20\0old", 8), 1, 1), Load(std::string("Truck\0xyz", 9), 1, 3)}},
      {"a 32-character name without NUL is compared whole",
       {Load(full, 1, 1)},
       {Load(fullLower, 1, 2), Load(shorter, 1, 3)},
       {Load(full, 1, 1), Load(shorter, 1, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = folders.movingLoad();
    // Kept in encoded form because the backup is compared byte for byte, while the merged library
    // is compared as decoded records.
    const std::string user = MovingLoadLibraryBytes(c.user);
    WriteBytes(paths.staged, MovingLoadLibraryBytes(c.shipped));
    WriteBytes(paths.user, user);
    EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
    EXPECT_EQ(DecodeMovingLoadLibrary(ReadBytes(paths.user)), c.merged);
    EXPECT_EQ(FileBytes(paths.backup), user);
    EXPECT_FALSE(PathExists(paths.staged));
  }
}

TEST_F(MovingLoadMerge, RecordWithoutEntriesIsAppendedAsNameAndCount) {
  const MovingLoad empty = Load("Empty", 0, 0);
  // 32 bytes of name and 4 of entry count; the expected bytes below depend on this size.
  ASSERT_EQ(MovingLoadRecordBytes(empty).size(), 36u);
  Lay(kShipped, MovingLoadLibraryBytes({empty}));
  EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
  // The merged file is the shipped one with its count raised and 36 bytes added.
  const std::string expected = MovingLoadHeaderBytes(3) + kShipped.substr(8) + MovingLoadRecordBytes(empty);
  // The header takes 8 bytes, so substr(8) is the shipped records alone, and the count is 2
  // shipped + 1 appended = 3. Comparing raw bytes checks the header too, which decoding could
  // hide.
  EXPECT_EQ(ReadBytes(paths_.user), expected);
}

// The header's count decides how many records are read, and a count below zero reads as zero. So
// with a shipped count of -3 the record "S" behind it is ignored and only "U" remains.
TEST_F(MovingLoadMerge, BytesAfterTheCountedRecordsAreDropped) {
  const MovingLoad s = Load("S", 2, 1), u = Load("U", 1, 2), extra = Load("Extra", 1, 3);
  struct Case {
    const char* what;
    std::string shipped, user;
    Loads merged;
  } cases[] = {
      {"trailing bytes in both", MovingLoadLibraryBytes({s}) + "junk", MovingLoadLibraryBytes({u}) + "\x01\x02",
       {s, u}},
      {"a whole record after the counted ones", MovingLoadLibraryBytes({s}) + MovingLoadRecordBytes(extra),
       MovingLoadHeaderBytes(1) + MovingLoadRecordBytes(u) + MovingLoadRecordBytes(extra), {s, u}},
      {"a negative shipped count counts as none", MovingLoadHeaderBytes(-3) + MovingLoadRecordBytes(s),
       MovingLoadLibraryBytes({u}), {u}},
      {"a user's count of 0 means no records", MovingLoadLibraryBytes({s}),
       MovingLoadHeaderBytes(0) + MovingLoadRecordBytes(u), {s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LibraryFolders folders;
    const LibraryPaths paths = folders.movingLoad();
    WriteBytes(paths.staged, c.shipped);
    WriteBytes(paths.user, c.user);
    EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
    EXPECT_EQ(DecodeMovingLoadLibrary(ReadBytes(paths.user)), c.merged);
    // The backup is the user's file as it was, including the bytes that the merged library no
    // longer has.
    EXPECT_EQ(FileBytes(paths.backup), c.user);
  }
}

// Of the 1200 user records, the 600 with odd numbers repeat shipped names and the 600 with even
// numbers are new, so 1500 + 600 = 2100 records are expected.
TEST_F(MovingLoadMerge, LibrariesLargerThanAThousandRecordsMerge) {
  Loads shipped, user, merged;
  for (int i = 0; i < 1500; ++i) shipped.push_back(Load("Ship" + std::to_string(i), i % 4, i));
  for (int i = 0; i < 1200; ++i) {
    // Every other user record repeats a shipped name, in lower case.
    user.push_back(Load(i % 2 ? "ship" + std::to_string(i) : "Mine" + std::to_string(i), 1 + i % 3, -i));
  }
  merged = shipped;
  for (const MovingLoad& load : user) {
    // The prefix alone tells new records from repeated ones, since the repeated names all start
    // with "ship".
    if (load.name.compare(0, 4, "Mine") == 0) merged.push_back(load);
  }
  Lay(MovingLoadLibraryBytes(shipped), MovingLoadLibraryBytes(user));
  EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
  EXPECT_EQ(DecodeMovingLoadLibrary(ReadBytes(paths_.user)), merged);
}

TEST_F(MovingLoadMerge, MalformedLibraryChangesNothing) {
  const std::string good = MovingLoadRecordBytes(Load("Good", 2, 1));
  // Only the 32 name bytes, without the entry count, so that each case can add a count of its own
  // or cut the name short.
  const std::string name = MovingLoadRecordBytes(Load("Bad", 0, 0)).substr(0, 32);
  const struct {
    const char* what;
    std::string bytes;
  } malformed[] = {
      {"a negative entry count", MovingLoadHeaderBytes(2) + good + name + Int32Bytes(-1)},
      {"fewer records than counted", MovingLoadHeaderBytes(3) + good + good},
      {"fewer entries than counted", MovingLoadHeaderBytes(1) + name + Int32Bytes(2) + good.substr(36, 20)},
      {"a file cut inside a name", MovingLoadHeaderBytes(2) + good + name.substr(0, 10)},
      {"a file cut inside the header", Int32Bytes(1) + "\x20\x00"},
      {"an empty file", ""},
      {"a name length of 31", MovingLoadHeaderBytes(1, 31) + good},
      {"a name length of 33", MovingLoadHeaderBytes(1, 33) + good},
      {"a name length of 0 with no records", MovingLoadHeaderBytes(0, 0)},
  };
  for (const auto& m : malformed) {
    // The other library is well formed each time, so the refusal can only come from the malformed
    // one, whichever side it is on.
    for (const bool inShipped : {true, false}) {
      SCOPED_TRACE(std::string(m.what) + (inShipped ? " in the shipped library" : " in the user's library"));
      LibraryFolders folders;
      const LibraryPaths paths = folders.movingLoad();
      const std::string shipped = inShipped ? m.bytes : kShipped;
      const std::string user = inShipped ? kUser : m.bytes;
      WriteBytes(paths.staged, shipped);
      WriteBytes(paths.user, user);
      EXPECT_EQ(MergeMovingLoadLibrary(Context()), 0);
      EXPECT_EQ(FileBytes(paths.staged), shipped);
      EXPECT_EQ(FileBytes(paths.user), user);
      EXPECT_FALSE(PathExists(paths.backup));
      EXPECT_EQ(folders.TempFilesLeft(), "");
    }
  }
}

TEST_F(MovingLoadMerge, ReadOnlyFilesAreMergedAndAnOldBackupReplaced) {
  Lay(kShipped, kUser);
  WriteBytes(paths_.backup, "an older backup");
  // The file layer refuses to delete a read-only file, so the staged library can go only once it
  // has been made normal.
  for (const std::string& p : {paths_.staged, paths_.user, paths_.backup}) SetReadOnly(p, true);
  EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
  EXPECT_EQ(ReadBytes(paths_.user), kMerged);
  EXPECT_EQ(ReadBytes(paths_.backup), kUser);
  EXPECT_FALSE(PathExists(paths_.staged));
}

TEST_F(MovingLoadMerge, UserLibraryNamedInOtherLetterCaseIsReplacedWhereItIs) {
  Lay(kShipped, kUser);
  Context().movingLoadLibPath = folders_.root() + "USER\\ML_LIB32.FIL";
  EXPECT_EQ(MergeMovingLoadLibrary(Context()), 1);
  EXPECT_EQ(ReadBytes(paths_.user), kMerged);
  EXPECT_EQ(ReadBytes(folders_.userDir() + "ML_LIB32.BAK"), kUser);
  // One library, whatever letter case its name keeps, and its backup.
  std::string names = ListFolder(folders_.userDir());
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : names) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(names, "ml_lib32.bak ml_lib32.fil");
}

TEST_F(MovingLoadMerge, PathTooLongSkipsTheMerge) {
  // Repeated separators count as one to the file layer, so these paths name
  // the real files but are longer than the product handles.
  const std::string many(1000, '\\');
  // The normal paths are copied from Context() before the loop changes it; each case makes just
  // one of the two paths too long.
  const struct {
    const char* what;
    std::string programDir, userPath;
  } cases[] = {
      {"program folder", folders_.root() + "prog" + many, Context().movingLoadLibPath},
      {"user's library", Context().programDir, folders_.root() + "user" + many + "ml_lib32.fil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(kShipped, kUser);
    InstallContext& context = Context();
    const InstallContext saved = context;
    context.programDir = c.programDir;
    context.movingLoadLibPath = c.userPath;
    EXPECT_EQ(MergeMovingLoadLibrary(Context()), 0);
    // context refers to the shared object, so this restores the paths for the next case as well.
    context = saved;
    ExpectUntouched(kShipped, kUser);
  }
}

// A library that cannot be opened must not pass for a missing one, or the shipped library would be
// installed over the user's records.
TEST_F(MovingLoadMerge, UserLibraryThatCannotBeReadIsNotOverwritten) {
  Lay(kShipped, kUser);
  FaultFileOps ops;
  // The second open is the existence test of the user's library: another
  // program holds it.
  ops.FailOperation("CreateFileA", 2, FaultFileOps::Mode::kOnce, plat::ERROR_SHARING_VIOLATION);
  EXPECT_EQ(MergeMovingLoadLibrary(Context()), 0);
  ExpectUntouched(kShipped, kUser);
}

TEST_F(MovingLoadMerge, FailedBackupOrWriteLeavesTheLibrariesAsTheyWere) {
  // The first write, flush and rename are the backup's: its copy fails.
  for (const char* operation : {"WriteFile", "FlushFileBuffers", "MoveFileExA"}) {
    SCOPED_TRACE(operation);
    // Both libraries are laid again for each operation; a backup from an earlier pass may remain,
    // and it holds the same kUser bytes.
    Lay(kShipped, kUser);
    {
      // The scope ends the fault injection before the files are checked and laid again.
      FaultFileOps ops;
      ops.FailOperation(operation, 1, FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
      EXPECT_EQ(MergeMovingLoadLibrary(Context()), 0);
    }
    EXPECT_EQ(FileBytes(paths_.staged), kShipped);
    EXPECT_EQ(FileBytes(paths_.user), kUser);
    // A backup taken before the failure holds the user's library.
    const Bytes backup = FileBytes(paths_.backup);
    // No backup is accepted, and so is a complete one, but not a partly written one.
    EXPECT_TRUE(!backup || *backup == kUser);
    EXPECT_EQ(folders_.TempFilesLeft(), "");
  }
}

TEST_F(MovingLoadMerge, AnyFailingFileCallLeavesTheUserLibraryWholeOrMerged) {
  // The merge is passed as a function, along with the library's bytes before and after: kUser and
  // kMerged are the two states in which a failing call may leave the user's file.
  ExpectMergeSafeUnderFaults(&MergeMovingLoadLibrary, folders_, paths_, kShipped, kUser, kMerged);
}

}  // namespace
