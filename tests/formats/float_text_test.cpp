// Floating-point values as diff prints them: the shortest text that reads
// back to the same bits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "formats/float_text.h"

namespace {

// Compares by bits where == would mislead: it takes -0.0 for 0.0, and a NaN for unequal to itself.
std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(FloatText, TheShortestTextThatReadsBackExactly) {
  // 0.1 + 0.2 needs all 17 digits, since 0.3 reads back as the neighbouring double; 5e-324 needs
  // one, as no other double lies nearer.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},       {1.0 / 3.0, "0.3333333333333333"}, {-0.0, "-0"},
      {640.5, "640.5"},   {2.05, "2.05"},                    {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"}, {DBL_MAX, "1.7976931348623157e+308"}, {1e21, "1e+21"},
  };
  for (const auto& c : cases) {
    const std::string text = ShortestDoubleText(c.value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Bits(std::strtod(text.c_str(), nullptr)), Bits(c.value)) << text;
  }
  EXPECT_EQ(ShortestDoubleText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(ShortestDoubleText(-std::numeric_limits<double>::infinity()), "-inf");
  // A NaN's payload shows.
  double nan;
  // Exponent bits all ones with a nonzero fraction make a NaN; the low 0x123 is the payload the
  // text must carry.
  const std::uint64_t bits = 0x7ff8000000000123ull;
  std::memcpy(&nan, &bits, sizeof nan);
  EXPECT_EQ(ShortestDoubleText(nan), "nan(0x7ff8000000000123)");
}

}  // namespace
