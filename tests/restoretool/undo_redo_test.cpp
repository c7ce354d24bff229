// An undo that can be redone: a run over a sample, its restore, then the
// same run again leave the installation exactly as the first run did (the
// runs folder and the log aside): bytes, read-only flags and times. The
// restore puts the staged files the run took back into their staging
// folders, says the update is staged again and gives the run's command; a
// staged file dropped since under the same name is never written over.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "journal/run_store.h"
#include "restoretool/restore_tool.h"
#include "restoretool/tool_arguments.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

using States = std::map<std::string, EntryState>;

// The installation less the run's records; folders by their presence alone.
States TreeStates(const std::string& p) {
  States states = WithoutRunRecords(FolderStates(p));
  for (auto& [path, state] : states)
    if (state.folder) state.writeTime = 0;
  return states;
}

// The file system's time now, in its own units: a file's written.
long long FileTimeNow(const std::string& scratch) {
  RemoveTree(scratch);
  MakeDirectory(scratch);
  WriteBytes(scratch + "now", "");
  return FolderStates(scratch).at("now").writeTime;
}

// The run stamps what it writes with the time it writes it: a file written
// by the first run (its time from `since` on) is compared without its time,
// which must be from the second run's start (`again`) on.
States Restamped(States states, const States& first, long long since, long long again) {
  for (auto& [path, state] : states) {
    const auto was = first.find(path);
    if (state.folder || was == first.end() || was->second.writeTime < since || state.writeTime < again) continue;
    state.writeTime = was->second.writeTime;
  }
  return states;
}

int Restore(const std::string& p, std::string* said) {
  return RunRestoreTool({"kelmdbrestore", "restore"}, p, [&](const std::string& line) { *said += line + "\n"; });
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UndoRedo, ARunRestoredThenRunAgainLeavesTheTreeOfTheFirstRun) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    SampleInstallation sample(scenario);
    const std::string p = sample.programDir();
    const States laid = TreeStates(p);
    const std::string scratch = p + "../scratch/";
    const long long firstStart = FileTimeNow(scratch);
    sample.Run();
    const States afterRun = TreeStates(p);

    std::string said;
    ASSERT_EQ(Restore(p, &said), kToolDone) << said;
    // Everything as the installer left it, the staging folders included.
    EXPECT_EQ(StateDifferences(laid, TreeStates(p)), "");
    const std::string args = std::to_string(sample.args().region) + " " + std::to_string(sample.args().reset);
    EXPECT_TRUE(Has(said, " staged_again=") && Has(said, "redo=\"kelmdbconv " + args + "\"")) << said;

    const long long againStart = FileTimeNow(scratch);
    sample.Run();
    EXPECT_EQ(StateDifferences(afterRun, Restamped(TreeStates(p), afterRun, firstStart, againStart)), "");
    if (HasFailure()) return;
  }
}

std::string Said(const std::string& p, std::vector<std::string> args) {
  std::string said;
  args.insert(args.begin(), "kelmdbrestore");
  RunRestoreTool(args, p, [&](const std::string& line) { said += line + "\n"; });
  return said;
}

// After the restore, status, list and show say the update is staged again
// and give the run's own command, in words and in JSON; once a run has
// taken the staged files again, none of them does.
TEST(UndoRedo, StatusListAndShowSayTheUpdateIsStagedAgainUntilTheNextRun) {
  SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string p = sample.programDir();
  sample.Run();
  std::string said;
  ASSERT_EQ(Restore(p, &said), kToolDone) << said;
  const std::string redo = "kelmdbconv " + std::to_string(sample.args().region) + " " +
                           std::to_string(sample.args().reset);
  const std::vector<std::vector<std::string>> commands = {{"status"}, {"list"}, {"show"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const std::string text = Said(p, command);
    EXPECT_TRUE(Has(text, " staged_again=") && Has(text, "redo=\"" + redo + "\"")) << text;
    std::vector<std::string> json = command;
    json.push_back("--json");
    const std::string object = Said(p, json);
    EXPECT_TRUE(Has(object, "\"redo\":\"" + redo + "\"") && !Has(object, "\"staged_again\":0")) << object;
  }
  sample.Run();
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front() + " after the next run");
    const std::string text = Said(p, command);
    EXPECT_FALSE(Has(text, "staged_again=")) << text;
    std::vector<std::string> json = command;
    json.push_back("--json");
    const std::string object = Said(p, json);
    EXPECT_TRUE(Has(object, "\"staged_again\":0")) << object;
    EXPECT_FALSE(Has(object, "\"redo\":\"kelmdbconv")) << object;
  }
}

TEST(UndoRedo, AStagedFileDroppedSinceIsNotWrittenOver) {
  SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string p = sample.programDir();
  const std::string staged = p + "temp_databases/gen_db32.fil";
  const std::string shipped = ReadBytes(staged);
  sample.Run();
  ASSERT_EQ(ReadBytes(staged), "");
  MakeDirectory(p + "temp_databases");
  WriteBytes(staged, "a newer update");

  std::string said;
  // The user's files are all put back: a newer staged file is no file left.
  EXPECT_EQ(Restore(p, &said), kToolDone) << said;
  EXPECT_EQ(ReadBytes(staged), "a newer update");
  EXPECT_TRUE(Has(said, "gen_db32.fil") && Has(said, "reason=staged_there")) << said;
  // The run's copy stays in its run folder.
  bool kept = false;
  for (const auto& [path, state] : FolderStates(p + kRunFoldersName))
    kept = kept || (!state.folder && state.bytes == shipped);
  EXPECT_TRUE(kept);
}

}  // namespace
