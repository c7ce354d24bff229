// A run keeps, and a restore puts back, a user's file's whole attribute set
// (read-only, hidden, system, archive, as the file layer reads them) and,
// where the system keeps them, its permission bits: over real runs, each
// file after run and restore is as it was, bytes, attributes, mode and
// time.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "journal/journal.h"
#include "journal/journal_lines.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/paths.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

struct Look {
  std::uint32_t attributes = 0;
  std::optional<std::uint32_t> mode;
  FileTimeStamp lastWrite = 0;
  std::string bytes;
};

Look LookAt(const std::string& path) {
  const FileFacts facts = Inspect(path);
  EXPECT_EQ(facts.presence, Presence::kFile) << path;
  std::optional<std::uint32_t> mode;
  FileError error;
  EXPECT_TRUE(ReadFileMode(path, &mode, &error)) << path;
  return Look{facts.attributes, mode, facts.lastWrite, ReadBytes(path)};
}

std::string Described(const Look& l) {
  return "attributes=" + AttributesText(l.attributes) +
         " mode=" + (l.mode ? std::to_string(*l.mode) : std::string("none")) +
         " time=" + std::to_string(l.lastWrite) + " bytes=" + HashText(HashBytes(l.bytes));
}

struct FlagCase {
  const char* name;
  const char* file;           // below the program folder
  std::uint32_t attributes;   // set before the run
  int mode;                   // set before the run (POSIX), -1: left
  JournalAction action;       // the entry that must keep them
};

// gen_db32.fil is merged (new content renamed over it, after it is made
// normal); aiscdb32.fil, the old user's database, meets the reference.
const FlagCase kCases[] = {
    {"HiddenSystemMerged", "gen_db32.fil", kAttributeHidden | kAttributeSystem, -1, JournalAction::kMadeNormal},
    {"HiddenWriteProtectedMerged", "gen_db32.fil", kAttributeHidden | kAttributeReadOnly, -1, JournalAction::kMadeNormal},
    {"ArchiveOnlyMerged", "gen_db32.fil", kAttributeArchive, -1, JournalAction::kMerged},
#ifndef _WIN32
    {"Mode0640Merged", "gen_db32.fil", 0, 0640, JournalAction::kMerged},
    {"Mode0404Merged", "gen_db32.fil", 0, 0404, JournalAction::kMadeNormal},
    {"Mode0640SystemOldUser", "aiscdb32.fil", kAttributeSystem, 0640, JournalAction::kMadeNormal},
#endif
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class RestoreFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RestoreFlags, RunAndRestoreLeaveTheFileAsItWas) {
  const FlagCase& c = GetParam();
#ifndef _WIN32
  // Hidden and system as Windows keeps them; the POSIX layer has neither.
  HiddenSystemOps windowsAttributes;
#endif
  SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string path = sample.programDir() + c.file;
#ifndef _WIN32
  if (c.mode >= 0) {
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
  }
#endif
  if (c.attributes != 0) {
    ASSERT_TRUE(plat::SetFileAttributesA(path.c_str(), c.attributes | Inspect(path).attributes));
  }
  const Look before = LookAt(path);
  if ((before.attributes & c.attributes) != c.attributes && (before.attributes & kAttributeHidden) == 0 &&
      (c.attributes & kAttributeHidden) != 0) {
    // Wine keeps hidden and system in an extended attribute, which a file
    // system without them (tmpfs for a user) cannot hold.
    GTEST_SKIP() << "the file system here keeps no hidden flag";
  }
  EXPECT_EQ(before.attributes & c.attributes, c.attributes);

  sample.Run();
  const Look after = LookAt(path);
  ASSERT_NE(Described(after), Described(before)) << "the run left the file as it was";

  // The run's journal keeps the whole set, and the mode.
  const std::string runs = RunsDir(sample.programDir());
  const std::vector<std::string> folders = ListRunFolders(runs);
  ASSERT_EQ(folders.size(), 1u);
  std::vector<JournalEntry> entries;
  FileError error;
  std::string problem;
  ASSERT_EQ(ReadJournal(runs + folders[0] + "\\" + kJournalName, &entries, &error, &problem), JournalRead::kRead);
  bool entered = false;
  for (const JournalEntry& e : entries) {
    if (e.action != c.action || !PathEndsWith(e.path, c.file, true)) continue;
    entered = true;
    EXPECT_EQ(e.before.attributes, before.attributes);
    EXPECT_EQ(e.before.mode, before.mode);
  }
  EXPECT_TRUE(entered) << "no " << JournalActionWord(c.action) << " entry for " << c.file;

  std::string said;
  const int code = RunRestoreTool({"kelmdbrestore", "restore"}, sample.programDir(),
                                  [&](const std::string& line) { said += line + "\n"; });
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(Described(LookAt(path)), Described(before)) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreFlags, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// A journal written before entries kept the whole set says read-only
// alone: it reads, and its entries put back read-only and leave the rest.
TEST(RestoreFlagsJournal, AnEntryWithoutAttributesReadsAsReadOnlyAlone) {
  JournalEntry e;
  e.number = 1;
  e.action = JournalAction::kMadeNormal;
  e.path = "C:\\KELM 2D\\a.fil";
  e.before.present = true;
  e.before.size = 3;
  e.before.readOnly = true;
  e.after = e.before.hash;
  std::vector<JournalEntry> read;
  std::string problem;
  ASSERT_TRUE(ParseJournal(JournalEntryLine(e), &read, &problem)) << problem;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_FALSE(read[0].before.attributes);
  EXPECT_FALSE(read[0].before.mode);

  e.before.attributes = kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;
  e.before.mode = 0440;
  const std::string line = JournalEntryLine(e);
  EXPECT_NE(line.find(" attributes=readonly,hidden,system,archive mode=0440 "), std::string::npos) << line;
  ASSERT_TRUE(ParseJournal(line, &read, &problem)) << problem;
  EXPECT_EQ(read[0].before, e.before);

  // Attributes that contradict the read-only field, or do not read.
  for (const char* bad : {" attributes=hidden ", " attributes=hidden,readonly ", " attributes= ", " attributes=x "}) {
    e.before.mode.reset();
    e.before.attributes = kAttributeReadOnly;
    std::string text = JournalEntryLine(e);
    const std::size_t at = text.find(" attributes=readonly ");
    ASSERT_NE(at, std::string::npos);
    text = text.substr(0, at) + bad + text.substr(at + std::string(" attributes=readonly ").size());
    // Sealed anew, so that only the field is wrong.
    EXPECT_FALSE(ParseJournal(SealJournalLine(text.substr(0, text.rfind(" crc="))), &read, &problem)) << bad;
  }
}

// Permission bits that cannot be read for the entry stop the change, as
// bytes that cannot be read do: the user's file stays as it was and its
// shipped file waits.
TEST(RestoreFlagsJournal, AModeThatCannotBeReadStopsTheChange) {
  SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string path = sample.programDir() + "gen_db32.fil";
  const std::string before = ReadBytes(path);
  {
    FaultFileOps ops;
    ops.FailOn("GetFileMode", "gen_db32.fil", FaultFileOps::Mode::kFromThenOn);
    sample.Run();
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_NE(ReadBytes(sample.programDir() + "kelmdbconv.log").find("waits step=InstallDatabases path="),
            std::string::npos);
}

#ifndef _WIN32
// A link put at a file's path after the restore looked at it, just before
// it sets the file's flag and time: the restore acts through a handle that
// does not follow it, so the link's target, a file outside the run, keeps
// its flag, time and bytes, and the file is left as a link.
TEST(RestoreFlagsThroughLinks, ALinkPutInPlaceAfterTheLookIsNotFollowed) {
  TempDir dir;
  const RestoreSite site(dir.path());
  LayEveryKindOfChange(site);
  RunEveryKindOfChange(site);
  const std::string outside = dir / "outside.txt";
  WriteBytes(outside, "not the run's");
  SetWriteTime(outside, 5000);
  const FileFacts outsideBefore = Inspect(outside);

  const std::string flagFile = site.data("flag.fil");
  bool swapped = false;
  std::string said;
  int code = 0;
  {
    FaultFileOps ops;
    ops.beforeEachCall = [&](const FaultFileOps::Call& call) {
      if (swapped || call.operation != "OpenFileNoFollow" || call.paths.empty() ||
          !PathEndsWith(call.paths[0], "flag.fil", true))
        return;
      swapped = true;
      ASSERT_EQ(::unlink(flagFile.c_str()), 0);
      ASSERT_EQ(::symlink(outside.c_str(), flagFile.c_str()), 0);
    };
    code = site.Tool({"restore"}, &said);
  }
  ASSERT_TRUE(swapped) << "the restore set flag.fil's flag through no handle of its own:\n" << said;
  EXPECT_EQ(code, 1) << said;
  EXPECT_NE(said.find("left path="), std::string::npos) << said;
  EXPECT_NE(said.find("reason=is_link"), std::string::npos) << said;
  const FileFacts outsideAfter = Inspect(outside);
  EXPECT_FALSE(outsideAfter.readOnly) << "the link's target was made read-only";
  EXPECT_EQ(outsideAfter.lastWrite, outsideBefore.lastWrite) << "the link's target took the file's time";
  EXPECT_EQ(ReadBytes(outside), "not the run's");
  struct stat st;
  ASSERT_EQ(lstat(flagFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}
#endif

}  // namespace
