// A whole run of the eight steps over sample installations, in the process:
// start-up from the command line's two numbers, the settings file, then the
// steps, with the program folder as the current folder.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "convert/command_line.h"
#include "convert/entry.h"
#include "fileio/path_rules.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/status_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WholeRun, EachSampleEndsAsExpectedAndASecondRunChangesNothing) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario, "Program Files/KELM 2D/");
    const std::string& p = sample.programDir();
    sample.Run();
    sample.ExpectResult();

    // Every run appends to its log; the rest stays as the first run left it.
    const auto after = WithoutRunRecords(FolderSnapshot(p));
    sample.Run();
    EXPECT_TRUE(WithoutRunRecords(FolderSnapshot(p)) == after);
    EXPECT_EQ(RunLogProblems(ReadBytes(p + "kelmdbconv.log")), "");
  }
}

// A path as the program used it, made relative to the program folder `p`
// (the current folder of the run), with '/' and folded letters, as a
// snapshot names files.
std::string Relative(const std::string& path, const std::string& p) { return RelativePath(path, p); }

// Every file that the run changed (written, replaced, backed up, removed,
// made normal) and every staged file that it left alone has a line in the
// run's block; the totals match the lines (the log check).
TEST(WholeRun, TheLogNamesEveryFileTheRunChangedOrLeftStaged) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    // A user's database that is read-only: the run makes it normal.
    SetReadOnly(p + "canada32.fil", true);
    const auto before = WithoutRunRecords(FolderStates(p));
    sample.Run();
    const auto after = WithoutRunRecords(FolderStates(p));
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    ASSERT_EQ(RunLogProblems(log), "");

    std::set<std::string> named, madeNormal;
    for (const LogLine& line : LastRunLogBlock(log)) {
      for (const char* key : {"path", "to", "from", "shipped"}) {
        if (line.Has(key)) named.insert(Relative(line.Field(key), p));
      }
      if (line.event == "made_normal" || line.Field("was_read_only") == "yes")
        madeNormal.insert(Relative(line.Field("path"), p));
    }
    // Changed: written, replaced, removed, created, or its read-only flag
    // cleared.
    std::set<std::string> changed;
    for (const auto& [path, state] : before) {
      const auto now = after.find(path);
      if (now == after.end() || now->second.bytes != state.bytes || now->second.readOnly != state.readOnly ||
          now->second.folder != state.folder)
        changed.insert(path);
    }
    for (const auto& [path, state] : after) {
      if (!before.count(path)) changed.insert(path);
    }
    EXPECT_TRUE(changed.count("canada32.fil"));
    // A read-only flag the run cleared is said.
    for (const auto& [path, state] : before) {
      const auto now = after.find(path);
      if (state.readOnly && now != after.end() && !now->second.readOnly && !state.folder) {
        EXPECT_TRUE(madeNormal.count(Relative(path, ""))) << "no line says " << path << " was made normal";
      }
    }
    for (const std::string& path : changed) {
      if (path == "kelm2dw.ini") continue;  // the settings lines tell of it
      EXPECT_TRUE(named.count(Relative(path, ""))) << "no line names " << path;
    }
  }
}

// A folder named as a run folder but numbered beyond the last number a run
// can take is passed over: the run numbers its own folder after the others
// and names the one passed over in its log, with its path.
TEST(WholeRun, ARunFolderWhoseNumberDoesNotFitIsNamedInTheLog) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  const std::string runs = p + "kelmdbconv.runs/";
  MakeDirectory(runs);
  MakeDirectory(runs + "000007-20261217-091402");
  MakeDirectory(runs + "4294967295-20261217-091402");
  sample.Run();
  EXPECT_NE(ListFolder(runs).find("000008-"), std::string::npos) << ListFolder(runs);
  const std::string log = ReadBytes(p + "kelmdbconv.log");
  ASSERT_EQ(RunLogProblems(log), "");
  int skipped = 0;
  for (const LogLine& line : LastRunLogBlock(log)) {
    if (line.event != "skipped") continue;
    ++skipped;
    EXPECT_TRUE(PathEndsWith(line.Field("path"), "kelmdbconv.runs/4294967295-20261217-091402", true))
        << line.Field("path");
    EXPECT_EQ(line.Field("reason"), "run_number_does_not_fit");
  }
  EXPECT_EQ(skipped, 1) << log;
}

bool IsAbsolute(const std::string& path) {
#ifdef _WIN32
  return (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') ||
         path.compare(0, 2, "\\\\") == 0;
#else
  return !path.empty() && path[0] == '/';
#endif
}

// Started from another folder, a run with no shape database folder set
// merges into the program folder's databases but installs the whole ones
// into the current folder, where the settings' relative folders lie too.
// The block gives that folder, both shape database folders, and every file
// by its absolute path, so that each can be found from the log alone.
#ifndef _WIN32
// The program makes no link. A link at its log is not written through, to
// a file elsewhere or to a new one where a dangling link points: the run
// goes on, and its run folder keeps its block. A link at a run's journal
// is not believed: the restore changes nothing.
TEST(WholeRun, ALinkAtTheLogOrTheJournalIsNeitherWrittenThroughNorBelieved) {
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link at the log" : "a link at the log to a file elsewhere");
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    const std::string outside = p + "../outside.txt";
    if (!dangling) WriteBytes(outside, "someone else's");
    ASSERT_EQ(symlink(outside.c_str(), (p + "kelmdbconv.log").c_str()), 0);
    sample.Run();
    if (dangling) {
      EXPECT_FALSE(PathExists(outside));
    } else {
      EXPECT_EQ(ReadBytes(outside), "someone else's");
    }
    const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
    ASSERT_EQ(runs.size(), 1u);
    const std::string runDir = p + kRunFoldersName + "/" + runs[0] + "/";
    EXPECT_NE(ReadBytes(runDir + kRunLogCopyName).find(" end result=done"), std::string::npos);
    if (dangling) continue;

    // The journal swapped for a link to its own bytes elsewhere.
    const std::string merged = ReadBytes(p + "gen_db32.fil");
    const std::string journalElsewhere = p + "../journal elsewhere";
    WriteBytes(journalElsewhere, ReadBytes(runDir + kJournalName));
    RemoveTree(runDir + kJournalName);
    ASSERT_EQ(symlink(journalElsewhere.c_str(), (runDir + kJournalName).c_str()), 0);
    const ToolSaid restore = RunTool(p, {"restore"});
    EXPECT_NE(restore.code, 0) << restore.text();
    EXPECT_EQ(ReadBytes(p + "gen_db32.fil"), merged) << restore.text();
  }
}
#endif

TEST(WholeRun, StartedFromAnotherFolderTheLogSaysWhereEachFileWent) {
  TempDir dir;
  const char separator = dir.path().back();  // as the system spells a full path
  const std::string p = dir / "KELM 2D" + separator;
  MakeDirectory(p);
  const std::string caller = dir / "caller";
  MakeDirectory(caller);
  const std::string callerFolder = caller + separator;
  const SampleArguments args = LaySampleInstallation(p, SampleScenario::kFirstInstall);
  {
    CurrentFolder here(caller);
    EXPECT_EQ(RunUtility({"kelmdbconv", std::to_string(args.region), std::to_string(args.reset)}, p, RunWithoutFrame),
              0);
  }
  // The whole databases went to the caller's folder, the merges stayed.
  EXPECT_TRUE(PathExists(callerFolder + "aisidb32.fil"));
  EXPECT_TRUE(PathExists(callerFolder + "DietrichDB32.fil"));
  EXPECT_FALSE(PathExists(callerFolder + "gen_db32.fil"));
  EXPECT_TRUE(PathExists(p + "gen_db32.BAK"));

  const std::string log = ReadBytes(p + "kelmdbconv.log");
  ASSERT_EQ(RunLogProblems(log), "");
  const std::vector<LogLine> block = LastRunLogBlock(log);
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.front().Field("cwd"), caller);
  std::string merged, whole;
  int named = 0;
  for (const LogLine& line : block) {
    if (line.event == "uses" && line.Field("what") == "shape_databases") merged = line.Field("path");
    if (line.event == "uses" && line.Field("what") == "shape_databases_whole") whole = line.Field("path");
    for (const char* key : {"path", "from", "to", "shipped"}) {
      if (!line.Has(key)) continue;
      EXPECT_TRUE(IsAbsolute(line.Field(key))) << line.event << ' ' << key << '=' << line.Field(key);
      ++named;
    }
    // What the shape database step wrote is where its uses lines say.
    const bool wrote = line.event == "installed" || line.event == "replaced" || line.event == "merged";
    if (wrote && line.Field("step") == "InstallDatabases") {
      EXPECT_TRUE(PathExists(line.Field("path"))) << line.Field("path");
      const std::string folder = FolderPart(line.Field("path"));
      EXPECT_TRUE(folder == merged || folder == whole) << line.Field("path");
    }
  }
  EXPECT_GT(named, 10);
  EXPECT_EQ(merged, p);
  EXPECT_EQ(whole, callerFolder);
}

// A settings file that is there but cannot be read would send the update to
// the default folders instead of the user's: the run changes nothing at all
// but its log, every staged file waits where the installer put it, and the
// next run does the job. A settings file that is not there is a first install.
TEST(WholeRun, ASettingsFileThatCannotBeReadLeavesEveryFileAsItWas) {
  for (const PlannedFault& f : WholeReadFaults()) {
    SCOPED_TRACE(f.what);
    const SampleInstallation sample(SampleScenario::kFirstInstall);
    const std::string& p = sample.programDir();
    SetReadOnly(p + "kelm2dw.ini", true);
    const auto before = FolderStates(p);
    {
      FaultFileOps faults;
      faults.fastDisk = true;
      faults.FailOn(f.operation, "kelm2dw.ini", f.mode, f.error);
      sample.Run();
      EXPECT_GE(faults.faults(), 1);
    }
    EXPECT_EQ(StateDifferences(before, WithoutRunRecords(FolderStates(p))), "");
    // The log says why.
    const std::string log = ReadBytes(p + "kelmdbconv.log");
    EXPECT_EQ(RunLogProblems(log), "");
    const std::vector<LogLine> block = LastRunLogBlock(log);
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block[1].event, "stopped");
    EXPECT_EQ(block[1].Field("error"), std::to_string(f.error));
    EXPECT_EQ(block[2].Field("result"), "stopped");

    sample.Run();
    sample.ExpectResult();
  }
}

TEST(WholeRun, WithoutASettingsFileTheDefaultFoldersAreUsed) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  RemoveTree(p + "kelm2dw.ini");
  const std::string wood = ReadBytes(p + "temp_databases/wood32.fil");
  ASSERT_NE(wood, "");
  sample.Run();
  EXPECT_FALSE(PathExists(p + "kelm2dw.ini"));
  EXPECT_TRUE(ReadBytes(p + "wood32.fil") == wood);
  EXPECT_FALSE(PathExists(p + "temp_databases"));
}

// Asked for its usage, the program prints it and touches nothing, from the
// program folder as from another; any other first argument is a region
// index read as before ("x" is region 0).
TEST(WholeRun, AskedForItsUsageTheProgramChangesNothing) {
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string& p = sample.programDir();
  CurrentFolder here(p);  // as the installer starts it: the run below installs into it
  const auto before = FolderStates(p);
  for (const char* ask : {"--help", "-h", "/?", "-?"}) {
    SCOPED_TRACE(ask);
    std::vector<std::string> printed;
    EXPECT_EQ(RunUtility({"kelmdbconv", ask, "1"}, p, RunWithoutFrame,
                         [&](const std::string& line) { printed.push_back(line); }),
              0);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.front(), "usage: kelmdbconv REGION RESET");
    EXPECT_TRUE(FolderStates(p) == before);
  }
  // Not as the first argument, or spelt otherwise: a run as before.
  EXPECT_FALSE(AsksForUsage({"kelmdbconv", "3", "--help"}));
  EXPECT_FALSE(AsksForUsage({"kelmdbconv", "--HELP"}));
  EXPECT_FALSE(AsksForUsage({"kelmdbconv"}));
  bool printed = false;
  EXPECT_EQ(RunUtility({"kelmdbconv", "x", "0"}, p, RunWithoutFrame, [&](const std::string&) { printed = true; }), 0);
  EXPECT_FALSE(printed);
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.front().Field("region"), "0");
}

// A merge names the user's records it replaced (a shipped record of the
// same name, in any letter case), those of them whose values differed, and,
// in the reference case, those it dropped because the reference database
// names them.
TEST(WholeRun, AMergeNamesTheUsersRecordsItReplacedOrDropped) {
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  sample.Run();
  std::string gen, aisc;
  for (const LogLine& line : LastRunLogBlock(ReadBytes(sample.programDir() + "kelmdbconv.log"))) {
    if (line.event != "merged") continue;
    const std::string differing = " " + line.Field("differing") + " " + line.Field("differing_names");
    if (line.Field("path").find("gen_db32.fil") != std::string::npos) gen = line.Field("superseded_names") + differing;
    if (line.Field("path").find("aiscdb32.fil") != std::string::npos)
      aisc = line.Field("superseded") + " " + line.Field("superseded_names") + " " + line.Field("dropped") + " " +
             line.Field("dropped_names") + differing;
  }
  EXPECT_EQ(gen, "w10x12 1 w10x12");
  EXPECT_EQ(aisc, "1 A1 1 REF1 1 A1");
}

}  // namespace
