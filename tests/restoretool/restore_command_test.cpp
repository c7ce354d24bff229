// kelmdbrestore's command line: the usage and its exit codes, the choice of
// run (newest first), the lock, what it prints and logs.
#include "restoretool/restore_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/log_value.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/run_log_check.h"

namespace {

class RestoreCommand : public ::testing::Test {
 protected:
  TempDir dir_;
  RestoreSite site_{dir_.path()};
};

TEST_F(RestoreCommand, UsageAndNothingToRestore) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const std::string elsewhere = dir_ / "elsewhere";
  MakeDirectory(elsewhere);
  const Case cases[] = {
      {{}, 64},
      {{"undo"}, 64},
      {{"restore", "1", "2"}, 64},
      {{"restore", "--dry"}, 64},
      {{"restore", "--dir"}, 64},
      {{"--help"}, 0},
      {{"restore", "--help"}, 0},
      // The help words are kelmdbconv's (record/help_words.h), anywhere.
      {{"-?"}, 0},
      {{"get", "/?"}, 0},
      {{"status", "--json", "-h"}, 0},
      {{"--HELP"}, 64},
      {{"restore"}, 2},                       // no runs folder
      {{"restore", "--dir", elsewhere}, 2},  // nor there
  };
  for (const Case& c : cases) {
    std::string said;
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    EXPECT_EQ(site_.Tool(c.args, &said), c.code) << joined << "\n" << said;
    EXPECT_FALSE(said.empty()) << joined;
  }
  // An empty runs folder: nothing to restore either, and the usage names
  // the command.
  MakeDirectory(RunsFolderOf(site_.prog()));
  EXPECT_EQ(site_.Tool({"restore"}), 2);
  std::string usage;
  site_.Tool({"--help"}, &usage);
  EXPECT_NE(usage.find("restore [RUN]"), std::string::npos) << usage;
}

// Three runs over the same file: each restore takes the newest run not yet
// restored and gives back the file as it was before that run; a run named
// out of turn is refused, naming the one that comes first.
TEST_F(RestoreCommand, RunsAreRestoredNewestFirst) {
  site_.Lay("a.fil", "v0", true, 10);
  std::vector<std::map<std::string, EntryState>> states = {site_.States()};
  for (std::uint32_t n = 1; n <= 3; ++n) {
    HandRun run(site_.prog(), n);
    if (n == 1) run.MakeNormal(site_.data("a.fil"));
    run.Write(site_.data("a.fil"), "v" + std::to_string(n), JournalAction::kMerged);
    run.Close();
    states.push_back(site_.States());
  }
  std::string said;
  EXPECT_EQ(site_.Tool({"restore", "2"}, &said), 64);
  EXPECT_NE(said.find("000003-"), std::string::npos) << said;
  EXPECT_EQ(site_.Tool({"restore", "9"}), 2);
  EXPECT_EQ(StateDifferences(states[3], site_.States()), "") << "a refused restore changed something";

  EXPECT_EQ(site_.Tool({"restore"}, &said), 0) << said;
  EXPECT_EQ(StateDifferences(states[2], site_.States()), "");
  EXPECT_EQ(site_.Tool({"restore", "3"}), 2) << "restored already";
  EXPECT_EQ(site_.Tool({"restore", "1"}), 64);
  const std::string second = ListRunFolders(RunsFolderOf(site_.prog()))[1];
  EXPECT_EQ(site_.Tool({"restore", second}), 0);
  EXPECT_EQ(StateDifferences(states[1], site_.States()), "");
  EXPECT_EQ(site_.Tool({"restore", "000001"}), 0);
  EXPECT_EQ(StateDifferences(states[0], site_.States()), "");
  EXPECT_EQ(site_.Tool({"restore"}), 2);
}

TEST_F(RestoreCommand, ALockHeldByAnotherChangesNothing) {
  LayEveryKindOfChange(site_);
  RunEveryKindOfChange(site_);
  RunLock other;
  ASSERT_TRUE(other.Acquire(RunsFolderOf(site_.prog()), nullptr));
  const auto laid = FolderStates(dir_.path());
  FaultFileOps noWaiting;  // the waits for the lock are counted, not slept
  std::string said;
  EXPECT_EQ(site_.Tool({"restore"}, &said), 3);
  EXPECT_NE(said.find("nothing was changed"), std::string::npos) << said;
  EXPECT_GT(noWaiting.sleptMs(), 0);
  EXPECT_EQ(StateDifferences(laid, FolderStates(dir_.path())), "");
}

// A damaged line leaves the file it is about as it is; every other file is
// put back, and the exit code says done in part.
TEST_F(RestoreCommand, ADamagedJournalLineLeavesItsFileAndTheRestIsRestored) {
  LayEveryKindOfChange(site_);
  const auto laid = site_.States();
  RunEveryKindOfChange(site_);
  const auto afterRun = site_.States();
  const std::string journal = RunsFolderOf(site_.prog()) + ListRunFolders(RunsFolderOf(site_.prog()))[0] + "\\journal";
  std::string bytes = ReadBytes(journal);
  const std::size_t line = bytes.find("action=merged");
  ASSERT_NE(line, std::string::npos);
  bytes[bytes.rfind("\n", line) + 10] ^= 1;  // merged.fil's line fails its check
  WriteBytes(journal, bytes);
  std::string said;
  EXPECT_EQ(site_.Tool({"restore"}, &said), 1) << said;
  EXPECT_NE(said.find("reason=entry_damaged"), std::string::npos) << said;
  auto expected = laid;
  expected["merged.fil"] = afterRun.at("merged.fil");
  EXPECT_EQ(StateDifferences(expected, site_.States()), "") << said;
}

// One line per entry in the log's words, then the result; the same lines,
// stamped, as a block of the log.
TEST_F(RestoreCommand, SaysWhatItDidAndLogsIt) {
  site_.Lay("a.fil", "old a", false, 10);
  site_.Lay("b.fil", "old b", false, 20);
  {
    HandRun run(site_.prog(), 1);
    run.Write(site_.data("a.fil"), "new a", JournalAction::kReplaced);
    run.Write(site_.data("b.fil"), "new b", JournalAction::kReplaced);
  }
  WriteBytes(site_.data("b.fil"), "the user's b");
  std::string said;
  EXPECT_EQ(site_.Tool({"restore"}, &said), 1);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < said.size();) {
    const std::size_t lf = said.find('\n', at);
    lines.push_back(said.substr(at, lf - at));
    at = lf + 1;
  }
  // First the folders the restore may act in, as the journal gives them.
  ASSERT_EQ(lines.size(), 5u) << said;
  EXPECT_EQ(lines[0].rfind("folder what=program path=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("folder what=shape_databases path=", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("left path=", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("b.fil entry=2 action=replaced reason=changed_since get="), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("restored path=", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("a.fil entry=1 action=replaced how=written_back"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4].rfind("end run=1 ", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find("result=partial restored=1 left=1"), std::string::npos) << lines[4];

  const std::string log = ReadBytes(site_.prog() + "kelmdbconv.log");
  EXPECT_EQ(RunLogProblems(log), "");
  const std::vector<LogLine> block = LastRunLogBlock(log);
  ASSERT_EQ(block.size(), 6u);
  EXPECT_EQ(block[0].event, "start");
  EXPECT_EQ(block[0].Field("program"), "kelmdbrestore");
  EXPECT_EQ(block[0].Field("args"), "restore");
  for (std::size_t i = 1; i < block.size(); ++i) {
    std::string unstamped = block[i].event;
    for (const auto& [key, value] : block[i].fields) unstamped += " " + key + "=" + LogValue(value);
    EXPECT_EQ(unstamped, lines[i - 1]);
  }
}

}  // namespace
