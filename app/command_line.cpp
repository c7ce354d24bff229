/*
 * Reads the first two arguments after the program name as 32-bit numbers. Parsing accepts any
 * text: reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc"
 * gives 0.
 */
#include "app/command_line.h"

#include <limits>

std::int32_t ReadDecimalArgument(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // One above the largest int32, so that "-2147483648" survives the cap and a positive value is
  // cut to 2147483647 below.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at each digit also keeps the next multiplication within 64 bits.
    if (value > kLimit) value = kLimit;  // saturate; the sign decides below
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

CommandArguments ParseCommandLine(const std::vector<std::string>& args) {
  CommandArguments parsed;
  if (args.size() >= 2) parsed.regionIndex = ReadDecimalArgument(args[1]);
  if (args.size() >= 3) parsed.resetRegionDefaults = ReadDecimalArgument(args[2]);
  return parsed;
}
