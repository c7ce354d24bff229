// Whole runs do not depend on the order the platform lists a folder in: the
// same run over the same installation leaves the same files and the same log
// when every search comes in the reverse order, and both take the names of
// a folder with their letters folded, then by bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fileio/path_rules.h"
#include "tests/support/file_ops_doubles.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

// Names in mixed letter case beside the sample's files, in every folder a
// step goes through name by name, each folder's in the order the run takes
// them: letters folded, so that '_' comes before every letter. By bytes alone
// the order would differ ("Beta" < "Zeta" < "_under" < "alpha").
const std::map<std::string, std::vector<std::string>> &MixedCaseFiles() {
  static const std::map<std::string, std::vector<std::string>> files = {
      {"", {"~kelmtmp._.1", "~kelmtmp.a.1", "~kelmtmp.B.1", "~kelmtmp.Z.1", "_mine_2d.def", "Old_2d.def"}},
      {"temp_databases/", {"_x.dat", "apple.dat", "Banana.dat", "Zap.dat"}},
      {"temp_rlists/", {"_under.asc", "alpha.asc", "Beta.asc", "Zeta.asc"}},
      {"temp_LClists/", {"_under.xml", "alpha.xml", "Zeta.xml"}},
      {"kelm__region_defaults/UNITED_STATES/", {"_site_2d.def", "alu_2d.def", "Brick_2d.def", "Zinc_2d.def"}},
      {"kelm__region_defaults/EUROPE/", {"_site_2d.def", "alu_2d.def", "Brick_2d.def", "Zinc_2d.def"}},
  };
  return files;
}

// Lays them out last name first.
void AddMixedCaseFiles(const std::string &p) {
  for (const auto &[folder, names] : MixedCaseFiles()) {
    for (auto name = names.rbegin(); name != names.rend(); ++name) WriteBytes(p + folder + *name, *name);
  }
}

// "event step" for each line about a file, with the names of the files
// AddMixedCaseFiles laid out, in the order the log gives them.
std::map<std::string, std::string> MixedCaseNamesByLine(const std::vector<LogLine> &block) {
  std::map<std::string, std::string> named;
  for (const LogLine &line : block) {
    if (!line.Has("step")) continue;
    const std::string name = NamePart(line.Has("path") ? line.Field("path") : line.Field("shipped"));
    for (const auto &[folder, names] : MixedCaseFiles()) {
      if (std::find(names.begin(), names.end(), name) == names.end()) continue;
      std::string &list = named[line.event + " " + line.Field("step")];
      list += (list.empty() ? "" : " ") + name;
      break;
    }
  }
  return named;
}

struct RunResult {
  std::map<std::string, EntryState> files;  // write times left out
  std::vector<std::string> log;             // the last block, stamps and run time left out
  std::map<std::string, std::string> mixedCaseNames;
};

RunResult RunOver(const std::string &p, SampleScenario scenario) {
  MakeDirectory(p);
  const SampleArguments args = LaySampleInstallation(p, scenario);
  AddMixedCaseFiles(p);
  RunLikeTheInstaller(p, args);
  RunResult r;
  r.files = WithoutRunRecords(FolderStates(p));
  for (auto &[path, state] : r.files) state.writeTime = 0;
  const std::string log = ReadBytes(p + "kelmdbconv.log");
  EXPECT_EQ(RunLogProblems(log), "");
  const std::vector<LogLine> block = LastRunLogBlock(log);
  r.mixedCaseNames = MixedCaseNamesByLine(block);
  for (const LogLine &line : block) {
    std::string text = line.event;
    for (const auto &[key, value] : line.fields)
      // The time a run took, and its run folder, named by the clock.
      if (key != "took_ms" && !(line.event == "journal" && key == "path")) text += " " + key + "=" + value;
    r.log.push_back(text);
  }
  RemoveTree(p);
  return r;
}

TEST(FolderOrder, ARunDoesNotDependOnTheOrderAFolderIsListedIn) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    TempDir dir;
    const std::string p = dir / "KELM 2D/";
    const RunResult plain = RunOver(p, scenario);
    RunResult reversed;
    {
      ReversedSearchOps reversing;
      reversed = RunOver(p, scenario);
    }
    EXPECT_EQ(StateDifferences(plain.files, reversed.files), "");
    EXPECT_EQ(plain.log, reversed.log);

    // Both in the run's order.
    std::map<std::string, std::string> expected = {
        {"removed RemoveStaleTempFiles", "~kelmtmp._.1 ~kelmtmp.a.1 ~kelmtmp.B.1 ~kelmtmp.Z.1"},
        {"left RemoveStagingFolder", "_x.dat apple.dat Banana.dat Zap.dat"},
        {"installed InstallRedesignLists", "_under.asc alpha.asc Beta.asc Zeta.asc"},
        {"removed InstallRedesignLists", "_under.asc alpha.asc Beta.asc Zeta.asc"},
        {"installed InstallLoadCombinationLists", "_under.xml alpha.xml Zeta.xml"},
        {"removed InstallLoadCombinationLists", "_under.xml alpha.xml Zeta.xml"},
        {"installed InstallRegionDefaults", "_site_2d.def alu_2d.def Brick_2d.def Zinc_2d.def"},
    };
    // Resetting the region's defaults removes the installed ones first.
    if (scenario == SampleScenario::kOldUserCopy) expected["removed InstallRegionDefaults"] = "_mine_2d.def Old_2d.def";
    EXPECT_EQ(plain.mixedCaseNames, expected);
    EXPECT_EQ(reversed.mixedCaseNames, expected);
  }
}

}  // namespace
