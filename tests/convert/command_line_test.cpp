#include "convert/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "convert/entry.h"
#include "restoretool/restore_tool.h"
#include "settings/region_table.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

TEST(CommandLine, ArgumentsReadLikeAtoi) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    std::vector<std::string> args;
    std::int32_t region, reset;
  } cases[] = {
      {{"prog"}, 0, 0},
      {{"prog", "5", "1"}, 5, 1},
      {{"prog", "07"}, 7, 0},
      {{"prog", "x", "1"}, 0, 1},
      {{"prog", "3", "1", "9"}, 3, 1},  // a third argument is ignored
      {{"prog", "  \t+4abc", "-2"}, 4, -2},
      {{"prog", "-0", ""}, 0, 0},
      {{"prog", "99999999999"}, kMax, 0},  // beyond int32: no undefined result
      {{"prog", "-99999999999"}, kMin, 0},
      {{"prog", "2147483647"}, kMax, 0},
      {{"prog", "-2147483648"}, kMin, 0},
  };
  for (const Case& c : cases) {
    const CommandArguments parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.regionIndex, c.region) << c.args.size() << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(parsed.resetRegionDefaults, c.reset);
  }
}

TEST(CommandLine, OnlyNineRegionsAreValid) {
  EXPECT_FALSE(IsValidRegion(-1));
  EXPECT_TRUE(IsValidRegion(0));
  EXPECT_TRUE(IsValidRegion(8));
  EXPECT_FALSE(IsValidRegion(9));
  EXPECT_STREQ(RegionTable[7], "MEXICO");
  EXPECT_STREQ(RegionTable[0], "UNITED_STATES");
}

// The help words (record/help_words.h) in both programs, as a person types
// them: alone, and with more arguments after them. Each prints its program's
// usage, exits 0 and changes nothing, not even the log: kelmdbconv would
// otherwise run an update, kelmdbrestore a restore of the last run.
TEST(CommandLine, EachHelpWordPrintsTheUsageInBothProgramsAndRunsNothing) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  sample.Run();  // a run to restore: a restore that slipped through would change the folder
  CurrentFolder here(p);
  const auto before = FolderStates(p);
  struct Program {
    const char* name;
    std::vector<std::vector<std::string>> after;  // what follows the help word
    const char* usageHead;
    int (*run)(const std::vector<std::string>& args, const std::string& dir, const std::function<void(const std::string&)>& out);
  } programs[] = {
      {"kelmdbconv", {{}, {"1"}, {"3", "1"}}, "usage: kelmdbconv REGION RESET",
       [](const std::vector<std::string>& args, const std::string& dir, const std::function<void(const std::string&)>& out) {
         return RunUtility(args, dir, RunWithoutFrame, out);
       }},
      {"kelmdbrestore", {{}, {"restore"}, {"restore", "1", "--dir", "."}, {"status", "--json"}},
       "usage: kelmdbrestore COMMAND [ARGUMENTS] [--dir DIR]",
       [](const std::vector<std::string>& args, const std::string& dir, const std::function<void(const std::string&)>& out) {
         return RunRestoreTool(args, dir, out);
       }},
  };
  for (const Program& program : programs) {
    for (const char* word : {"-?", "/?", "-h", "--help"}) {
      for (const std::vector<std::string>& after : program.after) {
        std::vector<std::string> args = {program.name, word};
        args.insert(args.end(), after.begin(), after.end());
        std::string typed;
        for (const std::string& a : args) typed += a + " ";
        SCOPED_TRACE(typed);
        std::vector<std::string> printed;
        EXPECT_EQ(program.run(args, p, [&](const std::string& line) { printed.push_back(line); }), 0);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.front(), program.usageHead);
        EXPECT_EQ(StateDifferences(before, FolderStates(p)), "");
      }
    }
  }
}
