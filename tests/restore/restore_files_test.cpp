// The restore's door: the attribute set each write-back hands the file
// layer, exactly as the journal kept it; what it writes over kept aside
// first; nothing done outside the run's folders; a folder that is not
// empty left.
#include "restore/restore_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/folder_identity.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/temp_dir.h"

namespace {

// A program folder with a run folder, and a user's folder "data/" the run
// recorded, by identity; entry 1 changed data/a.fil, whose pre-run copy
// the run folder keeps.
class DoorSite : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirectory(prog());
    MakeDirectory(prog() + kRunFoldersName);
    MakeDirectory(runDir());
    MakeDirectory(data());
    contents_.folders = {RunFolderUse{"program", prog(), IdentityOf(prog())},
                         RunFolderUse{"data", data(), IdentityOf(data())}};
  }

  std::string prog() const { return dir_ / "prog/"; }
  std::string runDir() const { return prog() + kRunFoldersName + "/000001/"; }
  std::string data(const std::string& name = "") const { return dir_ / "data/" + name; }

  // Entry 1: data/a.fil held `before` (with `attributes` and `readOnly`)
  // and holds `now`; its copy is in the run folder.
  JournalEntry Entry(const std::string& before, const std::string& now, std::optional<std::uint32_t> attributes,
                     bool readOnly) {
    JournalEntry e;
    e.number = 1;
    e.action = JournalAction::kMerged;
    e.path = data("a.fil");
    e.before.present = true;
    e.before.size = before.size();
    e.before.hash = HashBytes(before);
    e.before.attributes = attributes;
    e.before.readOnly = readOnly;
    e.before.lastWriteTime = Inspect(data()).lastWrite;
    e.copyName = PreRunCopyName(1);
    WriteBytes(runDir() + e.copyName, before);
    WriteBytes(e.path, now);
    contents_.entries = {e};
    return e;
  }

  TempDir dir_;
  JournalContents contents_;
};

PathNow FileNow(const std::string& path) {
  PathNow now;
  now.kind = PathNow::Kind::kFile;
  now.readOnly = Inspect(path).readOnly;
  return now;
}

struct WriteBackCase {
  const char* name;
  std::optional<std::uint32_t> attributes;  // as the journal kept them
  bool readOnly;
  std::vector<plat::DWORD> handed;          // the sets the new file is given
};

const WriteBackCase kWriteBacks[] = {
    {"ArchiveOnly", kAttributeArchive, false, {kAttributeArchive}},
    {"ReadOnlyArchive", kAttributeReadOnly | kAttributeArchive, true, {kAttributeReadOnly | kAttributeArchive}},
    {"HiddenSystem", kAttributeHidden | kAttributeSystem, false, {kAttributeHidden | kAttributeSystem}},
    {"AllFour", kKeptAttributes, true, {kKeptAttributes}},
    {"NoneKept", 0u, false, {plat::FILE_ATTRIBUTE_NORMAL}},
    // A journal from before the whole set was kept: read-only alone.
    {"OldJournalReadOnly", std::nullopt, true, {plat::FILE_ATTRIBUTE_READONLY}},
    {"OldJournalNormal", std::nullopt, false, {}},
};

void PrintTo(const WriteBackCase& c, std::ostream* os) { *os << c.name; }

class DoorWriteBack : public DoorSite, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(DoorWriteBack, HandsTheNewFileTheKeptAttributeSetAndKeepsWhatItWritesOver) {
  const WriteBackCase& c = GetParam();
  const JournalEntry e = Entry(Pattern(3000, 1), Pattern(2000, 2), c.attributes, c.readOnly);
  RestoreFiles files(runDir(), contents_);
  Reached at;
  FileError error;
  ASSERT_EQ(files.ReachChange(e.path, &at, &error), Reach::kReached);

  DoorResult result;
  std::vector<std::vector<plat::DWORD>> sets;
  {
    AttributeSetOps recorded;
    result = files.WriteBack(e, at, FileNow(e.path));
    sets = recorded.SetsOfFilesRenamedTo("a.fil");
  }
  ASSERT_TRUE(result.ok) << ErrorText(result.error);
  EXPECT_EQ(result.left, LeftReason::kNone);
  ASSERT_EQ(sets.size(), 1u) << "one rename onto the file";
  EXPECT_EQ(sets[0], c.handed);
  EXPECT_EQ(ReadBytes(e.path), Pattern(3000, 1));
  // What was there is kept in the run folder.
  EXPECT_EQ(ReadBytes(runDir() + kSetAsidePrefix + PreRunCopyName(1)), Pattern(2000, 2));
  SetReadOnly(e.path, false);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorWriteBack, ::testing::ValuesIn(kWriteBacks),
                         [](const ::testing::TestParamInfo<WriteBackCase>& info) {
                           return std::string(info.param.name);
                         });

using Door = DoorSite;

TEST_F(Door, ACopyThatChangedWritesNothingAndTakesNothingAway) {
  const JournalEntry e = Entry(Pattern(3000, 1), Pattern(2000, 2), kAttributeArchive, false);
  WriteBytes(runDir() + e.copyName, Pattern(3000, 3));
  RestoreFiles files(runDir(), contents_);
  Reached at;
  FileError error;
  ASSERT_EQ(files.ReachChange(e.path, &at, &error), Reach::kReached);
  const DoorResult result = files.WriteBack(e, at, FileNow(e.path));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.left, LeftReason::kCopyChanged);
  EXPECT_EQ(ReadBytes(e.path), Pattern(2000, 2));
}

TEST_F(Door, ReachesNothingOutsideTheRunsFoldersNorInTheRunsFolder) {
  Entry("x", "y", kAttributeArchive, false);
  MakeDirectory(dir_ / "elsewhere/");
  RestoreFiles files(runDir(), contents_);
  FileError error;
  for (const std::string& path : {dir_ / "elsewhere/a.fil", runDir() + PreRunCopyName(1), data("../elsewhere/a.fil")}) {
    Reached at;
    EXPECT_EQ(files.ReachChange(path, &at, &error), Reach::kFolderChanged) << path;
    EXPECT_EQ(at.at(), "") << path;
    // An unreached path is left by every change.
    EXPECT_EQ(files.RemoveMadeFolder(at).left, LeftReason::kFolderChanged) << path;
  }
}

TEST_F(Door, AFolderThatIsNotEmptyIsLeft) {
  Entry("x", "y", kAttributeArchive, false);
  MakeDirectory(data("made/"));
  WriteBytes(data("made/user.txt"), "the user's");
  RestoreFiles files(runDir(), contents_);
  Reached at;
  FileError error;
  ASSERT_EQ(files.ReachChange(data("made"), &at, &error), Reach::kReached);
  const DoorResult result = files.RemoveMadeFolder(at);
  ASSERT_TRUE(result.ok) << ErrorText(result.error);
  EXPECT_EQ(result.left, LeftReason::kChangedSince);
  EXPECT_EQ(ReadBytes(data("made/user.txt")), "the user's");
}

}  // namespace
