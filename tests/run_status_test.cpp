// kelmdbrestore status over real runs of the utility: each state the last
// run can be in, the exit code an installer reads, and which record it
// believes when the log missed a run or a marker was left behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/log_line.h"
#include "fileservices/run_store.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/json_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

// One case of the table: `make` brings a fresh first-install sample into a state, and the rest is
// what status must then answer. `state` is the line's first word and `code` the exit code; both
// are checked in the plain and the JSON answer, the pieces in `said` in the plain line alone.
struct Row {
  const char* what;
  std::function<void(const SampleInstallation& s, const std::string& p)> make;
  const char* state;
  int code;
  std::vector<const char*> said;  // pieces the line holds
};

void Nothing(const SampleInstallation&, const std::string&) {}
void OneRun(const SampleInstallation& s, const std::string&) { s.Run(); }

// The user's database is a folder: its shipped file waits.
void MakeAFileWait(const std::string& p) {
  // The user's file has to go first, since a folder cannot be made under a name a file holds.
  RemoveTree(p + "gen_db32.fil");
  MakeDirectory(p + "gen_db32.fil");
}

TEST(RunStatus, EachStateOfTheLastRunAndItsExitCode) {
  const Row rows[] = {
      {"no run", Nothing, "none", 2, {"no run of kelmdbconv is recorded"}},
      {"a clean run", OneRun, "done", 0, {"run=1 ", "args=\"0 0\"", "from=log"}},
      {"a shipped file waits",
       [](const SampleInstallation& s, const std::string& p) {
         MakeAFileWait(p);
         s.Run();
       },
       "incomplete", 1, {"run=1 ", "waiting=1 failed=0", "from=log"}},
      {"the settings file cannot be read",
       [](const SampleInstallation& s, const std::string&) {
         // Lives to the end of the lambda, so the fault is there for the run but gone before
         // status reads the installation.
         FaultFileOps faults;
         faults.FailOn("ReadFile", "kelm2dw.ini", FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
         s.Run();
       },
       "stopped", 3, {"reason=unreadable", "from=log"}},
      {"another program holds the lock",
       [](const SampleInstallation& s, const std::string& p) {
         // Held across the run and let go when the lambda returns; still held, it would make
         // status see a run at work.
         RunLock other;
         ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
         FaultFileOps noWaiting;
         s.Run();
       },
       "stopped", 3, {"reason=locked", "from=log"}},
      {"a killed run, as it leaves the runs folder",
       [](const SampleInstallation&, const std::string& p) { LeaveAKilledRun(p, 1); },
       "interrupted", 3, {"run=1 ", "started=\"2026-12-17 09:14:00\"", "from=marker"}},
      {"the run after a killed one",
       [](const SampleInstallation& s, const std::string& p) {
         // The killed run has used number 1, so the run after it must come out as run 2 and name
         // run 1 as interrupted.
         LeaveAKilledRun(p, 1);
         s.Run();
       },
       "done", 0, {"run=2 ", "interrupted_before=1", "from=log"}},
      {"a second run that changes nothing: its block is newer than the run folder",
       [](const SampleInstallation& s, const std::string&) {
         s.Run();
         s.Run();
       },
       "done", 0, {"run=2 ", "from=log"}},
      {"the log cannot be written: the run folder's copy speaks",
       [](const SampleInstallation& s, const std::string& p) {
         MakeDirectory(p + "kelmdbconv.log");
         s.Run();
       },
       "done", 0, {"run=1 ", "from=run_folder", "the log has no block of run 1"}},
      {"the log kept a stale last block: the newer run folder's copy speaks",
       [](const SampleInstallation& s, const std::string& p) {
         // Read before the first run, which takes the staged file away; the second run needs it
         // staged again.
         const std::string shipped = ReadBytes(p + "temp_databases/gen_db32.fil");
         s.Run();
         // Holds the block of run 1 alone, to be put back once run 2 has written its own.
         const std::string log = ReadBytes(p + "kelmdbconv.log");
         MakeDirectory(p + "temp_databases");
         WriteBytes(p + "temp_databases/gen_db32.fil", shipped);
         // Makes run 2 end differently from run 1: the old log alone would give done and exit code
         // 0, the run folder gives incomplete and 1, so the answer shows which record was
         // believed.
         MakeAFileWait(p);
         WriteBytes(p + "kelm2dw.ini", "[KELM-2D]\r\nWOODPATH=\r\n");  // a change: the value is filled
         s.Run();
         WriteBytes(p + "kelmdbconv.log", log);  // as a locked log leaves it
       },
       "incomplete", 1, {"run=2 ", "waiting=1", "from=run_folder", "the log has no block of run 2"}},
      {"a marker left after the run's block",
       [](const SampleInstallation& s, const std::string& p) {
         s.Run();
         // The marker names run 1, whose block the log already holds, so the run counts as done;
         // in the killed run's row no block answers the marker and the state is interrupted.
         WriteRunningMarker(RunsDir(p), {1, LocalTime{}});
       },
       "done", 0, {"run=1 ", "from=log", "left after its block"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    row.make(sample, p);
    // An ASSERT inside `make` returns from the lambda only, so the failure has to be picked up
    // here; it ends the whole test, later rows included.
    if (HasFatalFailure()) return;
    // Taken after `make` and compared after both status calls, so that neither the plain nor the
    // JSON one may change a file.
    const auto before = FolderStates(p);
    const ToolSaid plain = RunTool(p, {"status"});
    EXPECT_EQ(plain.code, row.code) << plain.text();
    ASSERT_EQ(plain.lines.size(), 1u) << plain.text();
    // Finding at position 0 means the line starts with the state; the blank after it makes it a
    // whole word.
    EXPECT_EQ(plain.lines[0].rfind(std::string(row.state) + " ", 0), 0u) << plain.lines[0];
    for (const char* piece : row.said) EXPECT_NE(plain.lines[0].find(piece), std::string::npos) << piece;

    const ToolSaid json = RunTool(p, {"status", "--json"});
    EXPECT_EQ(json.code, row.code);
    ASSERT_EQ(json.lines.size(), 1u) << json.text();
    EXPECT_EQ(JsonProblems(json.lines[0]), "") << json.lines[0];
    // For the clean run this is {"schema":1,"command":"status","state":"done","exit":0, with the
    // exit code repeated inside the object.
    EXPECT_NE(json.lines[0].find("{\"schema\":1,\"command\":\"status\",\"state\":\"" + std::string(row.state) +
                                 "\",\"exit\":" + std::to_string(row.code) + ","),
              std::string::npos)
        << json.lines[0];
    EXPECT_EQ(StateDifferences(before, FolderStates(p)), "") << "status changed something";
  }
}

// The same leftovers of a killed run are read twice, and only the lock differs: held, the run is
// running; free, it is interrupted.
TEST(RunStatus, ARunAtWorkIsNotTakenForAStoppedOne) {
  const SampleInstallation s(SampleScenario::kFirstInstall);
  const std::string& p = s.programDir();
  LeaveAKilledRun(p, 1);
  {
    RunLock atWork;
    ASSERT_TRUE(atWork.Acquire(RunsDir(p), nullptr));
    const ToolSaid said = RunTool(p, {"status"});
    EXPECT_EQ(said.code, 3);
    EXPECT_EQ(said.text().rfind("running run=1 ", 0), 0u) << said.text();
  }
  // The lock went with the block above, while the marker is still there.
  const ToolSaid after = RunTool(p, {"status"});
  EXPECT_EQ(after.text().rfind("interrupted run=1 ", 0), 0u) << after.text();
}

// A restore leaves the exit code at 0 and is told by a field of the line.
TEST(RunStatus, ARunRestoredSinceSaysSo) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();
  ASSERT_EQ(RunTool(p, {"restore"}).code, 0);
  const ToolSaid said = RunTool(p, {"status"});
  EXPECT_EQ(said.code, 0);
  EXPECT_NE(said.text().find("since=restored"), std::string::npos) << said.text();
}

}  // namespace
