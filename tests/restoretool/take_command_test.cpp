// kelmdbrestore take over real runs of the sample, for each of the three
// formats: the user's record the run stood a shipped one over is taken
// back, into the file as it is now, and every byte of the file is held
// against the records read here on their own; the take is a run of its
// own, which a restore puts back byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fileio/file_ops.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/record_files.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct TakeCase {
  const char* file;
  RecordKind kind;
  const char* name;  // a record the user edited, which the run's shipped one stood over
};

const TakeCase kTakeCases[] = {
    {"gen_db32.fil", RecordKind::kShapes, "w10x12"},
    {"libs/ml_lib32.fil", RecordKind::kMovingLoads, "hs20"},
    {"libs/rspect32.fil", RecordKind::kSpectra, "ubc"},
};

// A file of the kind holding `records`, its header as `like`'s.
std::string FileOf(RecordKind kind, const std::string& like, const std::vector<std::string>& records) {
  std::string bytes = like.substr(0, RecordHeaderSize(kind));
  const std::uint32_t n = static_cast<std::uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  for (const std::string& r : records) bytes += r;
  return bytes;
}

std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string BakOf(const std::string& path) { return path.substr(0, path.size() - 3) + "BAK"; }

std::size_t RunFolders(const std::string& programDir) { return ListRunFolders(RunsDir(programDir)).size(); }

// The sample after its run: the file before and after it, and its records.
struct AfterTheRun {
  explicit AfterTheRun(const TakeCase& c)
      : sample(SampleScenario::kFirstInstall), p(sample.programDir()), path(p + c.file), kind(c.kind) {
    before = ReadBytes(path);
    sample.Run();
    after = ReadBytes(path);
    was = FileRecords(kind, before);
    is = FileRecords(kind, after);
  }
  SampleInstallation sample;
  std::string p, path;
  RecordKind kind;
  std::string before, after;
  std::vector<std::string> was, is;
};

TEST(Take, TheUsersRecordTakenBackTheOtherShippedRecordsStayAndARestorePutsItBack) {
  for (const TakeCase& c : kTakeCases) {
    SCOPED_TRACE(c.file);
    AfterTheRun r(c);
    const std::string* pre = RecordNamedIn(c.kind, r.was, c.name);
    const std::string* shipped = RecordNamedIn(c.kind, r.is, c.name);
    ASSERT_TRUE(pre && shipped);
    ASSERT_NE(*pre, *shipped);
    std::vector<std::string> expected = r.is;
    expected[static_cast<std::size_t>(shipped - r.is.data())] = *pre;
    const std::string log = ReadBytes(r.p + "kelmdbconv.log");

    // A dry run says so and changes nothing: no file, no run folder, no block.
    const ToolSaid dry = RunTool(r.p, {"take", "1", r.path, c.name, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.text();
    EXPECT_NE(dry.text().find("taken path="), std::string::npos) << dry.text();
    EXPECT_EQ(ReadBytes(r.path), r.after);
    EXPECT_EQ(RunFolders(r.p), 1u);
    EXPECT_EQ(ReadBytes(r.p + "kelmdbconv.log"), log);

    // Names matched as the merge matches them.
    const ToolSaid took = RunTool(r.p, {"take", "1", r.path, Upper(c.name)});
    ASSERT_EQ(took.code, 0) << took.text();
    EXPECT_EQ(ReadBytes(r.path), FileOf(c.kind, r.after, expected));
    // Its own run: the pre-run copy holds the file as it was, and the
    // merge's backup beside it too.
    EXPECT_EQ(RunFolders(r.p), 2u);
    // (Not a .fil: status reads every database in the program folder.)
    EXPECT_EQ(RunTool(r.p, {"get", "2", r.path, "--to", r.p + "got.bytes"}).code, 0);
    EXPECT_EQ(ReadBytes(r.p + "got.bytes"), r.after);
    EXPECT_EQ(ReadBytes(BakOf(r.path)), r.after);
    const std::string logged = ReadBytes(r.p + "kelmdbconv.log").substr(log.size());
    EXPECT_NE(logged.find("start program=kelmdbrestore take_of=1 "), std::string::npos) << logged;
    EXPECT_NE(logged.find("taken path="), std::string::npos) << logged;
    EXPECT_NE(logged.find("end result=done "), std::string::npos) << logged;

    // The tools read it as a run.
    EXPECT_EQ(RunTool(r.p, {"status", "--json"}).code, 0) << RunTool(r.p, {"status"}).text();
    EXPECT_EQ(RunTool(r.p, {"list", "--json"}).code, 0);
    const ToolSaid shown = RunTool(r.p, {"show", "--json"});
    EXPECT_EQ(shown.code, 0);

    // Taken again: it is as before already, and nothing is made.
    const ToolSaid again = RunTool(r.p, {"take", "1", r.path, c.name});
    EXPECT_EQ(again.code, 2) << again.text();
    EXPECT_NE(again.text().find("reason=as_before"), std::string::npos) << again.text();
    EXPECT_EQ(RunFolders(r.p), 2u);

    // A restore puts the take back, the backup as the run left it too.
    const ToolSaid restored = RunTool(r.p, {"restore"});
    EXPECT_EQ(restored.code, 0) << restored.text();
    EXPECT_EQ(ReadBytes(r.path), r.after);
    EXPECT_EQ(ReadBytes(BakOf(r.path)), r.before);
    EXPECT_EQ(RunTool(r.p, {"status"}).code, 4);
  }
}

TEST(Take, AsAddsTheOldRecordBesideAndARecordChangedSinceIsLeft) {
  for (const TakeCase& c : kTakeCases) {
    SCOPED_TRACE(c.file);
    AfterTheRun r(c);
    const std::string* pre = RecordNamedIn(c.kind, r.was, c.name);
    ASSERT_TRUE(pre);
    const std::size_t width = RecordNameSize(c.kind);

    // Refused, and nothing changed: a name with no record before the run,
    // a NEWNAME the file holds, one too long for the name field.
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"take", "1", r.path, "NO-SUCH-RECORD"},
          std::vector<std::string>{"take", "1", r.path, c.name, "--as", Upper(c.name)},
          std::vector<std::string>{"take", "1", r.path, c.name, "--as", std::string(width + 1, 'X')}}) {
      SCOPED_TRACE(refused.back());
      const ToolSaid said = RunTool(r.p, refused);
      EXPECT_EQ(said.code, 64) << said.text();
      EXPECT_NE(said.text().find("nothing was changed"), std::string::npos) << said.text();
      EXPECT_EQ(ReadBytes(r.path), r.after);
      EXPECT_EQ(RunFolders(r.p), 1u);
    }

    // --as adds the record under the new name, the shipped one kept.
    const std::string mine(width, 'M');  // the whole name field
    const ToolSaid added = RunTool(r.p, {"take", "1", r.path, c.name, "--as", mine});
    ASSERT_EQ(added.code, 0) << added.text();
    std::vector<std::string> expected = r.is;
    expected.push_back(mine + pre->substr(width));
    const std::string withMine = FileOf(c.kind, r.after, expected);
    EXPECT_EQ(ReadBytes(r.path), withMine);
    EXPECT_EQ(RunTool(r.p, {"take", "1", r.path, c.name, "--as", mine}).code, 64);
    EXPECT_EQ(ReadBytes(r.path), withMine);

    // The user changes the shipped record since: a take leaves it (the
    // file as the run left it is read from the second run's pre-run copy).
    std::string edited = withMine;
    const std::size_t at = edited.find(*RecordNamedIn(c.kind, r.is, c.name));
    ASSERT_NE(at, std::string::npos);
    edited[at + width + 4 + 3] ^= 0x40;
    WriteBytes(r.path, edited);
    const ToolSaid left = RunTool(r.p, {"take", "1", r.path, c.name});
    EXPECT_EQ(left.code, 1) << left.text();
    EXPECT_NE(left.text().find("left path="), std::string::npos) << left.text();
    EXPECT_NE(left.text().find("reason=changed_since"), std::string::npos) << left.text();
    EXPECT_EQ(ReadBytes(r.path), edited);
    EXPECT_EQ(RunFolders(r.p), 2u);
  }
}

TEST(Take, NothingIsTakenWithoutItsJournalEntry) {
  AfterTheRun r(kTakeCases[0]);
  {
    FaultFileOps faults;
    faults.FailOn("WriteFile", "journal", FaultFileOps::Mode::kFromThenOn);
    const ToolSaid said = RunTool(r.p, {"take", "1", r.path, kTakeCases[0].name});
    EXPECT_EQ(said.code, 3) << said.text();
    EXPECT_NE(said.text().find("reason=failed"), std::string::npos) << said.text();
  }
  EXPECT_EQ(ReadBytes(r.path), r.after);
  EXPECT_EQ(ReadBytes(BakOf(r.path)), r.before);
}

TEST(Take, ALockHeldByAnotherChangesNothing) {
  AfterTheRun r(kTakeCases[0]);
  RunLock other;
  ASSERT_TRUE(other.Acquire(RunsDir(r.p), nullptr));
  FaultFileOps noWaiting;  // the waits for the lock are counted, not slept
  const ToolSaid said = RunTool(r.p, {"take", "1", r.path, kTakeCases[0].name});
  EXPECT_EQ(said.code, 3) << said.text();
  EXPECT_NE(said.text().find("another program"), std::string::npos) << said.text();
  EXPECT_EQ(ReadBytes(r.path), r.after);
}

// A take is not an update: after one, status still tells how the last
// update left the installation. Here the update's copy of one database
// failed (the disk full), so the installation stays incomplete.
TEST(Take, StatusStillTellsTheLastUpdatesState) {
  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string p = sample.programDir();
  {
    FaultFileOps faults;
    faults.FailOn("WriteFile", TempFileFor("wood32.fil"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
    sample.Run();
  }
  ASSERT_EQ(RunTool(p, {"status"}).code, 1);
  const ToolSaid took = RunTool(p, {"take", "1", p + kTakeCases[0].file, kTakeCases[0].name});
  ASSERT_EQ(took.code, 0) << took.text();
  const ToolSaid status = RunTool(p, {"status"});
  EXPECT_EQ(status.code, 1) << status.text();
  EXPECT_EQ(status.text().rfind("incomplete run=1 ", 0), 0u) << status.text();
  EXPECT_NE(status.text().find("run 2 was a take of run 1"), std::string::npos) << status.text();
}

}  // namespace
