#include "convert/command_line.h"

#include <gtest/gtest.h>

#include <limits>

#include "settings/region_table.h"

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
