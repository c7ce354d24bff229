// kelmdbrestore status over real runs of the utility: each state the last
// run can be in, the exit code an installer reads, and which record it
// believes when the log missed a run or a marker was left behind.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <utility>
#include <string>

#include "record/log_file.h"
#include "record/log_line.h"
#include "journal/own_files.h"
#include "restore/restore_journal.h"
#include "journal/run_folder.h"
#include "journal/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/json_check.h"
#include "tests/support/json_schema_check.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// One scenario of the table below. `make` brings the program folder into the situation, `state` is
// the word the plain status line must begin with, and `code` is the exit code asked of both the
// plain and the JSON form. The pieces in `said` are looked for in the plain line alone.
struct Row {
  const char* what;
  std::function<void(const SampleInstallation& s, const std::string& p)> make;
  const char* state;
  int code;
  std::vector<const char*> said;  // pieces the line holds
};

// The run folder of the newest run, with its separator.
std::string NewestRunFolder(const std::string& p) {
  // The list comes newest first, so the front is the last run's folder. With no run folder the
  // result is empty, and a name appended to it would no longer point below the runs folder, so
  // callers here make a run first.
  const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
  return runs.empty() ? "" : RunsDir(p) + runs.front() + "/";
}

void Nothing(const SampleInstallation&, const std::string&) {}
void OneRun(const SampleInstallation& s, const std::string&) { s.Run(); }

// Empty folders named as run folders, numbered `first` on, `count` of them.
void PlantRunFolders(const std::string& p, std::uint32_t first, std::size_t count) {
  // The planted names share one time stamp, so the number alone tells them apart. Numbers run from
  // `first` to `first + count - 1`: first 2 and count 120 give 2 to 121.
  for (std::uint32_t n = first; n < first + count; ++n)
    MakeDirectory(RunsDir(p) + RunFolderName(n, LocalTime{2026, 12, 17, 9, 14, 2, 0}));
}

TEST(RunStatus, EachStateOfTheLastRunAndItsExitCode) {
  const Row rows[] = {
      {"no run", Nothing, "none", 2, {"no run of kelmdbconv is recorded"}},
      {"a clean run", OneRun, "done", 0, {"run=1 ", "args=\"0 0\"", "source=log"}},
      {"a shipped file waits",
       [](const SampleInstallation& s, const std::string& p) {
         // The obstacle has to be in place before the run, since it is the run that finds it and
         // records the file as waiting.
         MakeAFileWait(p);
         s.Run();
       },
       "incomplete", 1, {"run=1 ", "waiting=1 failed=0", "source=log"}},
      {"a shipped file installed but not removed from its staging folder: a failed operation alone",
       [](const SampleInstallation& s, const std::string& p) {
         {
           // The inner scope ends the faults once the run is over, so the log is read below
           // through file operations that no longer fail.
           FaultFileOps faults;
           faults.FailOn("DeleteFileA", "temp_databases/british32.fil", FaultFileOps::Mode::kOnce,
                         plat::ERROR_WRITE_FAULT);
           s.Run();
         }
         // The run's own end line is checked before status is asked. With waiting=0 and failed=1
         // the result must still be incomplete, so a failure here points at the run and not at how
         // status reads it.
         const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
         ASSERT_FALSE(block.empty());
         EXPECT_EQ(block.back().Field("result"), "incomplete");
         EXPECT_EQ(block.back().Field("waiting"), "0");
         EXPECT_EQ(block.back().Field("failed"), "1") << ReadBytes(p + "kelmdbconv.log");
       },
       "incomplete", 1, {"run=1 ", "waiting=0 failed=1", "source=log"}},
      {"the settings file cannot be read",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         faults.FailOn("ReadFile", "kelm2dw.ini", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
         s.Run();
       },
       "stopped", 3, {"reason=unreadable", "source=log"}},
      {"another program holds the lock",
       [](const SampleInstallation& s, const std::string& p) {
         // The lock is held until this function returns, so the run finds it taken, while the
         // status asked afterwards finds it free. Were it still held then, status would answer
         // "running" and never reach the log's "stopped" block.
         RunLock other;
         ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
         FaultFileOps noWaiting;
         s.Run();
       },
       "stopped", 3, {"reason=locked", "source=log"}},
      // A run stopped before it did anything hides no earlier incomplete run.
      {"the lock held over an incomplete run: its files still wait",
       LockedOutOverAnIncompleteRun,
       "incomplete", 1, {"run=1 ", "waiting=1 failed=0", "the last run was stopped (locked)", "run 1, the last run that did work, is incomplete"}},
      {"the settings file unreadable after an incomplete run",
       [](const SampleInstallation& s, const std::string& p) {
         // Run 1 leaves a file waiting, and the second run stops at its settings file. The answer
         // must stay with run 1 and exit code 1, not the 3 of a stopped run, because the waiting
         // file is still there to be dealt with.
         MakeAFileWait(p);
         s.Run();
         FaultFileOps faults;
         faults.FailOn("ReadFile", "kelm2dw.ini", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
         s.Run();
       },
       "incomplete", 1, {"run=1 ", "waiting=1", "the last run was stopped (unreadable)"}},
      {"the lock held after a clean run",
       [](const SampleInstallation& s, const std::string& p) {
         // The counterpart of the rows above: the earlier run left nothing waiting, so the stopped
         // run is itself the answer, with exit code 3.
         s.Run();
         RunLock other;
         ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
         FaultFileOps noWaiting;
         s.Run();
       },
       "stopped", 3, {"reason=locked", "source=log"}},
      {"a killed run, as it leaves the runs folder",
       [](const SampleInstallation&, const std::string& p) { LeaveAKilledRun(p, 1); },
       "interrupted", 3, {"run=1 ", "started=\"2026-12-17 09:14:00\"", "source=marker"}},
      {"the run after a killed one",
       [](const SampleInstallation& s, const std::string& p) {
         // The killed run takes number 1, so the real run after it becomes run 2, and its line
         // names the earlier one as interrupted_before=1.
         LeaveAKilledRun(p, 1);
         s.Run();
       },
       "done", 0, {"run=2 ", "interrupted_before=1", "source=log"}},
      {"a second run that changes nothing: its block is newer than the run folder",
       [](const SampleInstallation& s, const std::string&) {
         s.Run();
         s.Run();
       },
       "done", 0, {"run=2 ", "source=log"}},
      {"the log cannot be written: the run folder's copy speaks",
       [](const SampleInstallation& s, const std::string& p) {
         // A folder standing at the log's path keeps the log from being written. The run must
         // still finish and leave its block in its run folder, the one place status can then find
         // it.
         MakeDirectory(p + "kelmdbconv.log");
         s.Run();
       },
       "done", 0, {"run=1 ", "source=run_folder", "the log has no block of run 1"}},
      {"the log kept a stale last block: the newer run folder's copy speaks",
       [](const SampleInstallation& s, const std::string& p) {
         // The shipped file's bytes are kept before the first run, because that run installs the
         // file and removes it from the staging folder. The second run needs it there again to
         // have something that waits.
         const std::string shipped = ReadBytes(p + "temp_databases/gen_db32.fil");
         s.Run();
         const std::string log = ReadBytes(p + "kelmdbconv.log");
         MakeDirectory(p + "temp_databases");
         WriteBytes(p + "temp_databases/gen_db32.fil", shipped);
         MakeAFileWait(p);
         WriteBytes(p + "kelm2dw.ini", "[KELM-2D]\r\nWOODPATH=\r\n");  // a change: the value is filled
         // The settings change above gives this run something to do, so that it leaves a run
         // folder of its own. A second run that changes nothing would leave just a block in the
         // log, as an earlier row shows, and there would be no newer folder to believe.
         s.Run();
         WriteBytes(p + "kelmdbconv.log", log);  // as a locked log leaves it
       },
       "incomplete", 1, {"run=2 ", "waiting=1", "source=run_folder", "the log has no block of run 2"}},
      {"a block whose end line says otherwise than the run folder's record: the record is believed",
       [](const SampleInstallation& s, const std::string& p) {
         MakeAFileWait(p);
         s.Run();
         // Both copies of the block are altered, the log's and the run folder's, so neither still
         // says incomplete. The answer can then come from nothing but the run folder's record.
         for (const std::string& log : {p + "kelmdbconv.log", NewestRunFolder(p) + kRunLogCopyName})
           WriteBytes(log, std::regex_replace(ReadBytes(log), std::regex("result=incomplete"), "result=done"));
       },
       "incomplete", 1, {"run=1 ", "waiting=1 failed=0", "the run folder's record says incomplete"}},
      {"a run folder without a record (an older version's): its block's end line is believed",
       [](const SampleInstallation& s, const std::string& p) {
         MakeAFileWait(p);
         s.Run();
         // With the record gone and both copies of the block made to say done, no written result
         // says incomplete any more. What status reports has to rest on the file that still waits.
         RemoveTree(NewestRunFolder(p) + "record");
         for (const std::string& log : {p + "kelmdbconv.log", NewestRunFolder(p) + kRunLogCopyName})
           WriteBytes(log, std::regex_replace(ReadBytes(log), std::regex("result=incomplete"), "result=done"));
       },
       // Its file still waits: the installation is incomplete, whatever the
       // end line says.
       "incomplete", 1, {"run=1 ", "source=log", "run 1 ended done, but"}},
      {"the run put back since",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         ASSERT_EQ(RunTool(p, {"restore"}).code, 0);
       },
       "restored", 4, {"run=1 ", "result=done", "source=log"}},
      {"the run put back but for a file the user changed since",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         // These bytes differ from what the run wrote, so the restore leaves the file alone and
         // ends with 1. Status then counts it as left=1 and gives 5 instead of the 4 of a full
         // restore.
         WriteBytes(p + "gen_db32.fil", "the user's own since");
         ASSERT_EQ(RunTool(p, {"restore"}).code, 1);
       },
       "partly_restored", 5, {"run=1 ", "left=1 ", "result=done", "source=log"}},
      {"a restore stopped half-way",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         // A restore journal holding its begin line and no end stands for a restore that was cut
         // off. The run's own result stays done beside it.
         WriteBytes(NewestRunFolder(p) + kRestoreJournalName, RestoreBeginLine(3));
       },
       "restore_stopped", 3, {"run=1 ", "result=done", "source=log"}},
      {"a waiting run put back since keeps its result beside",
       [](const SampleInstallation& s, const std::string& p) {
         MakeAFileWait(p);
         s.Run();
         ASSERT_EQ(RunTool(p, {"restore"}).code, 0);
       },
       "restored", 4, {"run=1 ", "result=incomplete", "source=log"}},
      {"more run folders than are read, made by hand below the last run: it is the newest, and the line says so",
       [](const SampleInstallation& s, const std::string& p) {
         // The folder numbered 500 makes the real run number 501. Planting kRunFoldersRead + 20 =
         // 120 folders from 2 on gives 2 to 121, and with 500 and 501 that makes the 122 in the
         // message. They are planted after the run, so the run itself never meets them.
         MakeDirectory(RunsDir(p) + "000500-20261217-091402");
         s.Run();
         PlantRunFolders(p, 2, kRunFoldersRead + 20);
       },
       "done", 0, {"run=501 ", "source=log", "holds 122 run folders, more than the 100 read"}},
      {"a marker left after the run's block",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         // The marker names run 1, whose block is already in the log. The finished block outweighs
         // it, so the state is done and not interrupted, and the leftover is merely mentioned.
         WriteRunningMarker(RunsDir(p), {1, LocalTime{}});
       },
       "done", 0, {"run=1 ", "source=log", "left after its block"}},
      {"the log grown past its limit: not read, and named; the run folder's copy speaks",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         // One byte past the limit is enough for the log to be refused whole, so this row also
         // pins the edge of the limit.
         GrowFile(p + kRunLogName, kProgramLogLimit + 1);
       },
       "done", 0, {"run=1 ", "source=run_folder", "kelmdbconv.log is damaged: it is larger than"}},
      {"the run folder's copy of its block grown past its limit: the log speaks",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         GrowFile(NewestRunFolder(p) + kRunLogCopyName, kRunLogCopyLimit + 1);
       },
       "done", 0, {"run=1 ", "source=log", "run 1: its copy of its log block is damaged"}},
      {"out of memory in a step: the run stops there and says so",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         RunOutOfMemoryAt(faults, "ReadFile", "temp_databases/gen_db32.fil");
         s.Run();
       },
       "stopped", 3, {"run=1 ", "reason=out_of_memory", "source=log"}},
      {"out of memory reading the settings file",
       [](const SampleInstallation& s, const std::string&) {
         FaultFileOps faults;
         RunOutOfMemoryAt(faults, "ReadFile", "kelm2dw.ini");
         s.Run();
       },
       "stopped", 3, {"reason=out_of_memory", "source=log"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    row.make(sample, p);
    // A failed ASSERT inside `make` leaves that function alone, not the test. Without this check
    // the row would go on to judge status against a half-made situation; the return ends the whole
    // test, later rows included.
    if (HasFatalFailure()) return;
    // Taken after `make`, so that its changes do not count. The comparison at the end of the loop
    // covers the plain and the JSON call together.
    const auto before = FolderStates(p);
    const ToolSaid plain = RunTool(p, {"status"});
    EXPECT_EQ(plain.code, row.code) << plain.text();
    ASSERT_EQ(plain.lines.size(), 1u) << plain.text();
    EXPECT_EQ(plain.lines[0].rfind(std::string(row.state) + " ", 0), 0u) << plain.lines[0];
    for (const char* piece : row.said) EXPECT_NE(plain.lines[0].find(piece), std::string::npos) << piece;

    const ToolSaid json = RunTool(p, {"status", "--json"});
    EXPECT_EQ(json.code, row.code);
    ASSERT_EQ(json.lines.size(), 1u) << json.text();
    EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.lines[0];
    // The opening of the JSON is compared as text, which fixes the order of these first keys and
    // has exit given as a bare number that agrees with the process's exit code.
    EXPECT_NE(json.lines[0].find("{\"schema\":3,\"command\":\"status\",\"state\":\"" + std::string(row.state) +
                                 "\",\"exit\":" + std::to_string(row.code) + ","),
              std::string::npos)
        << json.lines[0];
    EXPECT_EQ(StateDifferences(before, FolderStates(p)), "") << "status changed something";
  }
}

// The JSON each command gives is held to its schema by every test that
// asks for it (RunTool); the schemas themselves must refuse what is wrong.
TEST(RunStatus, TheSchemasRefuseWhatTheCommandsMustNotGive) {
  const SampleInstallation s(SampleScenario::kFirstInstall);
  const std::string& p = s.programDir();
  MakeAFileWait(p);
  s.Run();
  const std::string json = RunTool(p, {"status", "--json"}).text();
  EXPECT_NE(json.find("\"region\":0,\"region_name\":\"UNITED_STATES\",\"reset\":false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"waiting_files\":[{\"step\":\"InstallDatabases\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"reason\":\"is_folder\""), std::string::npos) << json;
  // Two of these are the valid answer with one value altered: a count turned into a string, and a
  // state the schema does not know. As the unaltered answer must pass below, their refusal is due
  // to that value. If a pattern stopped matching, the text would stay valid and the test would
  // fail.
  const std::pair<std::string, std::string> wrong[] = {
      {"status", "{\"schema\":1,\"command\":\"status\"}"},
      {"status", std::regex_replace(json, std::regex("\"waiting\":1"), "\"waiting\":\"1\"")},
      {"status", std::regex_replace(json, std::regex("\"state\":\"incomplete\""), "\"state\":\"finished\"")},
      {"list", "{\"schema\":2,\"command\":\"list\",\"runs_folder\":\"x\",\"runs\":[{\"run\":\"1\"}]}"},
      {"show", "{\"schema\":3,\"command\":\"show\",\"state\":\"running\"}"},
  };
#ifndef _WIN32  // the validator runs on Linux
  for (const auto& [command, text] : wrong) EXPECT_NE(JsonSchemaProblems(text, command), "") << text;
  EXPECT_EQ(JsonSchemaProblems(json, "status"), "");
#endif
}

// A runs folder holding many more run folders than kelmdbconv keeps (here
// numbered above the last run, so that the newest is one of them): every
// command reads the newest kRunFoldersRead and no other, and says how many
// it left unread.
TEST(RunStatus, OnlyTheNewestRunFoldersAreReadAndTheRestCounted) {
  const SampleInstallation s(SampleScenario::kFirstInstall);
  const std::string& p = s.programDir();
  s.Run();
  // With kRunFoldersRead at 100 this plants 150 folders, numbered 2 to 151, above the real run's
  // 1. Of the 151 in total the newest 100 are 52 to 151, which leaves 1 to 51 unread.
  const std::size_t planted = kRunFoldersRead + 50;
  // The run folders beyond the newest read: the real run's, and the lowest
  // planted.
  std::vector<std::string> unread = ListRunFolders(RunsDir(p));
  ASSERT_EQ(unread.size(), 1u);
  PlantRunFolders(p, 2, planted);
  // The bound is the highest unread number: 150 + 1 - 100 = 51. The names must be built with the
  // same time stamp as the planted ones, or the search below would look for folders that do not
  // exist and find nothing wrong.
  for (std::uint32_t n = 2; n <= planted + 1 - kRunFoldersRead; ++n)
    unread.push_back(RunFolderName(n, LocalTime{2026, 12, 17, 9, 14, 2, 0}));
  const std::string total = std::to_string(planted + 1);
  const std::string note = "kelmdbconv.runs holds " + total + " run folders, more than the 100 read";
  const auto before = FolderStates(p);
  // Three of these commands name run 1, which lies beyond the newest read. Asking for it by number
  // must not make a command open its folder either.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"status"}, {"status", "--json"}, {"list"}, {"list", "--json"}, {"show", "1"}, {"restore", "1", "--dry-run"},
           {"get", "1", p + "gen_db32.fil"}}) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    // No fault is set here; the double serves to record the file calls. It has to exist before the
    // command runs, and a fresh one for each command keeps their calls apart.
    FaultFileOps calls;
    const ToolSaid said = RunTool(p, args);
    EXPECT_NE(said.text().find(note), std::string::npos) << said.text();
    // A path counts as soon as it contains an unread folder's name, so touching a file inside such
    // a folder fails as well as touching the folder itself. Listing the runs folder passes, since
    // its own path holds none of these names.
    for (const FaultFileOps::Call& call : calls.calls_made())
      for (const std::string& path : call.paths)
        for (const std::string& name : unread)
          EXPECT_EQ(path.find(name), std::string::npos) << call.operation << " " << path;
    if (args == std::vector<std::string>{"list"}) {
      // One line for each of the 100 folders read, then the closing line that gives the total.
      EXPECT_EQ(said.lines.size(), kRunFoldersRead + 1);
      EXPECT_EQ(said.lines.back().rfind("not_read run_folders=" + total + " ", 0), 0u) << said.lines.back();
    }
    if (args == std::vector<std::string>{"list", "--json"}) {
      EXPECT_NE(said.text().find("\"run_folders\":" + total + ","), std::string::npos) << said.text();
    }
  }
  EXPECT_EQ(StateDifferences(before, FolderStates(p)), "") << "the commands changed something";
}

TEST(RunStatus, ARunAtWorkIsNotTakenForAStoppedOne) {
  const SampleInstallation s(SampleScenario::kFirstInstall);
  const std::string& p = s.programDir();
  LeaveAKilledRun(p, 1);
  {
    // The same marker is read twice, first with the lock held and then, after this scope has
    // released it, with the lock free. The lock alone turns "running" into "interrupted".
    RunLock atWork;
    ASSERT_TRUE(atWork.Acquire(RunsDir(p), nullptr));
    const ToolSaid said = RunTool(p, {"status"});
    EXPECT_EQ(said.code, 3);
    EXPECT_EQ(said.text().rfind("running run=1 ", 0), 0u) << said.text();
  }
  const ToolSaid after = RunTool(p, {"status"});
  EXPECT_EQ(after.text().rfind("interrupted run=1 ", 0), 0u) << after.text();
}

// The lock is tried before anything is read: held with no marker yet (a
// run that has just begun, or a restore at work), status says a run is at
// work, and list and show say so too rather than read half-written records.
TEST(RunStatus, WhileTheLockIsHeldEveryCommandSaysARunIsAtWork) {
  const SampleInstallation s(SampleScenario::kFirstInstall);
  const std::string& p = s.programDir();
  // A finished run comes first, so there is a complete block that status could report as done. The
  // answer "running" must therefore come from the lock, ahead of a good record.
  s.Run();
  RunLock atWork;
  ASSERT_TRUE(atWork.Acquire(RunsDir(p), nullptr));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"status"}, {"list"}, {"show"}, {"show", "1"}}) {
    const ToolSaid said = RunTool(p, args);
    EXPECT_EQ(said.code, 3) << args[0];
    // No run number is asked for after the word, since without a marker nothing names the run at
    // work.
    EXPECT_EQ(said.text().rfind("running ", 0), 0u) << said.text();
    const std::vector<std::string> withJson = [&] { auto a = args; a.push_back("--json"); return a; }();
    const ToolSaid json = RunTool(p, withJson);
    EXPECT_EQ(json.code, 3);
    ASSERT_EQ(json.lines.size(), 1u);
    EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.text();
    EXPECT_NE(json.text().find("\"state\":\"running\""), std::string::npos) << json.text();
  }
}

}  // namespace
