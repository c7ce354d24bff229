/*
 * Turns the argument vector into the two numbers a run works with, or into a request for the usage
 * text. RunUtility calls AsksForUsage first, because ParseCommandLine rejects nothing: "--help"
 * read as a number gives region 0, and the run would go on. No function here keeps state or
 * reports bad input.
 */
#include "convert/command_line.h"

#include <limits>

#include "record/help_words.h"

std::int32_t ReadDecimalArgument(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // Takes one sign at most, so "+-5" stops at the '-' and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // One above INT32_MAX, so that "-2147483648" comes out exact while "2147483648" ends as
  // 2147483647.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at each digit keeps the next product near 21474836489, so no length of input
    // overflows the 64-bit value.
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

bool AsksForUsage(const std::vector<std::string>& args) {
  // Guards args[1] below; an empty vector passes too.
  if (args.size() < 2) return false;
  return IsHelpWord(args[1]);
}

// RunUtility hands over each element as one line.
std::vector<std::string> UtilityUsage() {
  return {
      "usage: kelmdbconv REGION RESET",
      "",
      "Brings the databases, libraries, list files and region default files the",
      "installer staged below the program folder into the user's working set,",
      "keeping the user's own records and files; the installer starts it once.",
      "",
      "  REGION   the design region, 0-8 (a number outside it: no region is written",
      "           and no region default files are copied)",
      "  RESET    1: the region's default files replace the user's; 0: they are kept",
      "  --help   this text; nothing else is done",
      "",
      "Each run appends what it did to kelmdbconv.log in the program folder and keeps",
      "what it changed in kelmdbconv.runs. 'kelmdbrestore status' says how the last",
      "run ended, 'kelmdbrestore restore' puts a run back. The exit code is always 0.",
  };
}
