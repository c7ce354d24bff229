// The mark a carried-over shape record gets. Built into the test program of
// every build, and on x86-64 Linux also into carry_over_mark_x87 beside
// databases/shape_database.cpp compiled for the x87 unit, as the 32-bit
// Windows program does its arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "databases/shape_database.h"

namespace {

std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

TEST(CarryOverMark, TruncatesToTenthsAndAddsFiveHundredthsInFloat64) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double version;
    double mark;
  } cases[] = {
      {1.1, 0x1.2666666666667p+0},  // one unit in the last place above 1.15
      {1.19, 0x1.2666666666667p+0},
      {2.0, 2.05},
      {0.0, 0.05},
      {0.3, 0x1.6666666666666p-2},  // 0.3 * 10 is 3 in float64, not 2.999...
      {0.999, 0x1.e666666666667p-1},
      {-1.15, -0x1.0cccccccccccdp+0},  // toward zero: -11 tenths
      // Tenths beyond the int32 range are clamped; NaN counts as 0.
      {214748364.8, 214748364.75},
      {1e300, 214748364.75},
      {inf, 214748364.75},
      {-1e300, -214748364.75},
      {nan, 0.05},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bits(CarryOverMark(c.version)), Bits(c.mark)) << "version " << c.version;
  }
}

}  // namespace
