// What a POSIX folder can hold and a Windows folder cannot, met by whole
// runs: the Linux build keeps to what Windows would give the program.
//   - A shipped name with a `\` in it is left, named as it is, and never
//     opened: nothing outside the installation is read or written.
//   - Of two shipped names that differ only in letter case, the first in
//     the folder's order is the file; the other is left, its bytes kept.
//   - A pipe where a file is expected (a user's database, the log, the
//     settings file, the runs folder's lock or marker, a run's journal) is
//     no file: the run and the tools finish, and never wait on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileio/full_path.h"
#include "fileio/path_rules.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<LogLine> LastBlock(const std::string& p) {
  const std::string log = ReadBytes(p + "kelmdbconv.log");
  EXPECT_EQ(RunLogProblems(log), "");
  return LastRunLogBlock(log);
}

// The lines of `block` whose `key` names `path` exactly, letter case and all.
std::vector<const LogLine*> LinesNaming(const std::vector<LogLine>& block, const std::string& key,
                                        const std::string& path) {
  std::vector<const LogLine*> lines;
  for (const LogLine& line : block)
    if (line.Has(key) && GenericPath(line.Field(key)) == GenericPath(FullPath(path))) lines.push_back(&line);
  return lines;
}

// A file's bytes at `path` exactly as the system takes it, a `\` a byte
// of the name like any other (the test helpers take it for a separator).
void WriteRaw(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}
std::string ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Inside(const std::string& path, const std::string& folder) {
  const std::string key = PathKey(FullPath(path)), base = PathKey(FullPath(folder));
  return key == base || key.rfind(base + "/", 0) == 0;
}

TEST(WindowsSemantics, AShippedNameWithABackslashIsLeftAndNothingOutsideIsReadOrWritten) {
  TempDir dir;
  // The program folder lies two folders down, so that the name's three
  // ".." lead out of it: read from a/escaped.xml, installed as
  // a/b/escaped.xml.
  MakeDirectory(dir / "a");
  MakeDirectory(dir / "a/b");
  const std::string p = dir / "a/b/KELM 2D/";
  MakeDirectory(p);
  const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
  const std::string name = "..\\..\\..\\escaped.xml";
  WriteRaw(p + "temp_LClists/" + name, "shipped under a name no Windows folder holds");
  WriteBytes(dir / "a/escaped.xml", "a file outside the installation");
  const auto outside = [&] {
    auto states = FolderStates(dir.path());
    for (auto it = states.begin(); it != states.end();)
      it = it->first.rfind("a/b/KELM 2D", 0) == 0 ? states.erase(it) : std::next(it);
    return states;
  };
  const auto before = outside();

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<FaultFileOps::Call> calls;
    {
      FaultFileOps record;
      RunLikeTheInstaller(p, args);
      calls = record.calls_made();
    }
    // The run's paths are relative to the program folder, its current one.
    std::set<std::string> outsidePaths;
    for (const FaultFileOps::Call& call : calls)
      for (const std::string& path : call.paths)
        if (!path.empty() && !Inside(path[0] == '/' ? path : p + path, p)) outsidePaths.insert(call.operation + " " + path);
    EXPECT_TRUE(outsidePaths.empty()) << "outside the installation: " << *outsidePaths.begin();
    EXPECT_EQ(StateDifferences(before, outside()), "");
    EXPECT_EQ(ReadRaw(p + "temp_LClists/" + name), "shipped under a name no Windows folder holds");

    const std::vector<LogLine> block = LastBlock(p);
    const std::vector<const LogLine*> left = LinesNaming(block, "shipped", p + "temp_LClists");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->event, "left");
    EXPECT_EQ(left[0]->Field("reason"), "invalid_name");
    EXPECT_EQ(left[0]->Field("detail_path"), p + "temp_LClists\\" + name);
    EXPECT_EQ(block.back().Field("result"), "done");
  }
}

// Two shipped names that differ only in letter case, the same age: the
// first in the folder's order ("Extra" before "extra") is installed, the
// second is left where it was shipped, neither removed nor installed over
// the first.
TEST(WindowsSemantics, OfTwoShippedNamesInOtherCaseTheFirstIsTheFileAndTheOtherIsLeft) {
  struct Row {
    const char* what;
    const char* shippedIn;   // the folder, relative to the program folder
    const char* first;       // the name the folder's order puts first
    const char* second;      // the same name in other letter case
    const char* installedIn;  // where the first goes
    bool firstStaysShipped;  // a region's default file is not staged
  };
  const Row rows[] = {
      {"a load-combination list", "temp_LClists/", "Extra.xml", "extra.xml", "lists/LC/", false},
      {"a region's default file", "kelm__region_defaults/UNITED_STATES/", "Extra_2d.def", "extra_2d.def", "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    const std::string shipped = p + row.shippedIn;
    WriteBytes(shipped + row.second, "the second");
    WriteBytes(shipped + row.first, "the first");
    SetWriteTime(shipped + row.first, 1000);
    SetWriteTime(shipped + row.second, 1000);
    sample.Run();

    EXPECT_EQ(ReadBytes(p + row.installedIn + row.first), "the first");
    EXPECT_EQ(ListFolder(p + row.installedIn).find(row.second), std::string::npos) << "the second was installed";
    EXPECT_EQ(ReadBytes(shipped + row.second), "the second");
    EXPECT_EQ(PathExists(shipped + row.first), row.firstStaysShipped);

    const std::vector<LogLine> block = LastBlock(p);
    const std::vector<const LogLine*> second = LinesNaming(block, "shipped", shipped + row.second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->event, "left");
    EXPECT_EQ(second[0]->Field("reason"), "case_duplicate");
    EXPECT_TRUE(LinesNaming(block, "from", shipped + row.second).empty());
    EXPECT_EQ(block.back().Field("result"), "done");
  }
}

// Two shipped databases whose names differ only in case: the step opens one
// by the name it knows, and which of the two that was cannot be told by
// name, so the clean-up removes neither: no shipped bytes go unused.
TEST(WindowsSemantics, ADatabaseStagedTwiceInOtherCaseLosesNeither) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  WriteBytes(p + "temp_databases/GEN_DB32.FIL", "the twin");
  sample.Run();

  EXPECT_EQ(ReadBytes(p + "temp_databases/GEN_DB32.FIL"), "the twin");
  const std::vector<LogLine> block = LastBlock(p);
  const std::vector<const LogLine*> twin = LinesNaming(block, "shipped", p + "temp_databases/GEN_DB32.FIL");
  ASSERT_FALSE(twin.empty());
  EXPECT_EQ(twin.back()->event, "left");
  EXPECT_EQ(twin.back()->Field("reason"), "case_duplicate");
}

int FailuresSoFar() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed();
  return failures;
}

// Runs `work` in a forked child that an alarm stops should it wait for
// ever; true when it returned with no check in it failing.
bool FinishesWithoutWaiting(const std::function<void()>& work) {
  std::fflush(nullptr);
  const int failedBefore = FailuresSoFar();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    alarm(60);
    work();
    std::fflush(nullptr);
    _exit(FailuresSoFar() > failedBefore ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  if (WIFSIGNALED(status)) ADD_FAILURE() << "stopped by signal " << WTERMSIG(status) << (WTERMSIG(status) == SIGALRM ? " (it waited)" : "");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool IsPipe(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A pipe, with nobody at its other end, where the run or the tools expect
// a file. The run and the tools finish; the pipe is never opened, so it
// stays a pipe (but for the running marker, which the run puts its own in
// the place of, then removes); each row says what the run made of it.
TEST(WindowsSemantics, APipeWhereAFileIsExpectedIsNotAFileAndNothingWaitsOnIt) {
  struct Row {
    const char* what;
    const char* pipe;  // relative to the program folder
    bool ranBefore;    // a run first (the pipe then takes its file's place)
    std::function<void(const std::string& p)> check;
  };
  const Row rows[] = {
      {"a user's database", "gen_db32.fil", false,
       [](const std::string& p) {
         const std::vector<LogLine> block = LastBlock(p);
         const std::vector<const LogLine*> lines = LinesNaming(block, "path", p + "gen_db32.fil");
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0]->event, "waits");
         EXPECT_EQ(lines[0]->Field("reason"), "not_a_file");
         EXPECT_EQ(lines[0]->Field("error_text"), "not a file");
         EXPECT_TRUE(PathExists(p + "temp_databases/gen_db32.fil"));
         EXPECT_EQ(block.back().Field("result"), "incomplete");
         const ToolSaid status = RunTool(p, {"status"});
         EXPECT_EQ(status.code, 1) << status.text();
       }},
      {"the log", "kelmdbconv.log", false,
       [](const std::string& p) {
         // The run folder's copy of the block speaks for the run.
         const ToolSaid status = RunTool(p, {"status"});
         EXPECT_EQ(status.code, 0) << status.text();
         EXPECT_NE(status.text().find("source=run_folder"), std::string::npos) << status.text();
         for (const char* command : {"list", "show"}) {
           const ToolSaid said = RunTool(p, {command});
           EXPECT_EQ(said.code, 0) << said.text();
         }
       }},
      {"the settings file", "kelm2dw.ini", false,
       [](const std::string& p) {
         const std::vector<LogLine> block = LastBlock(p);
         EXPECT_EQ(block.back().Field("result"), "stopped");
         const ToolSaid status = RunTool(p, {"status"});
         EXPECT_NE(status.text().find("stopped"), std::string::npos) << status.text();
       }},
      {"the running marker", "kelmdbconv.runs/running", false,
       [](const std::string& p) {
         EXPECT_EQ(LastBlock(p).back().Field("result"), "done");
         EXPECT_FALSE(PathExists(p + "kelmdbconv.runs/running"));
       }},
      {"the lock", "kelmdbconv.runs/lock", false,
       [](const std::string& p) {
         // Without the lock the run keeps no journal: it changes nothing,
         // and says why.
         const std::vector<LogLine> block = LastBlock(p);
         bool said = false;
         for (const LogLine& line : block)
           said = said || (line.event == "journal" && line.Field("error_text") == "not a file");
         EXPECT_TRUE(said);
         EXPECT_NE(block.back().Field("result"), "stopped");
       }},
      {"a run's journal", "kelmdbconv.runs/journal-of-run-1", true,
       [](const std::string& p) {
         const ToolSaid list = RunTool(p, {"list"});
         EXPECT_NE(list.text().find("journal=\"its journal cannot be read\""), std::string::npos) << list.text();
         const ToolSaid restore = RunTool(p, {"restore", "1"});
         EXPECT_EQ(restore.code, 3) << restore.text();
         EXPECT_NE(restore.text().find("error_text=\"not a file\""), std::string::npos) << restore.text();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    std::string at = p + row.pipe;
    if (row.ranBefore) sample.Run();
    if (std::string(row.pipe) == "kelmdbconv.runs/journal-of-run-1") {
      const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
      ASSERT_EQ(runs.size(), 1u);
      at = p + "kelmdbconv.runs/" + runs.front() + "/journal";
    }
    RemoveTree(at);
    MakeDirectory(p + "kelmdbconv.runs");
    ASSERT_EQ(mkfifo(at.c_str(), 0644), 0) << at;
    ASSERT_TRUE(FinishesWithoutWaiting([&] {
      sample.Run();
      for (const char* command : {"status", "list", "show"}) RunTool(p, {command});
    }));
    const bool marker = std::string(row.pipe) == "kelmdbconv.runs/running";
    EXPECT_EQ(IsPipe(at), !marker);
    row.check(p);
    EXPECT_EQ(IsPipe(at), !marker);
  }
}

}  // namespace
