/*
 * Joins names for a log line, cut off at kListedNames, with the rest given as a number.
 */
#include "runlog/log_line.h"

#include <algorithm>

std::string ListedNamesText(const std::vector<std::string>& names, std::int64_t count) {
  std::string text;
  const std::size_t shown = std::min(names.size(), kListedNames);
  for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + names[i];
  // Three names shown of five with a count of 9 gives " and 6 more"; a count below five is raised
  // to five.
  const std::int64_t more =
      std::max<std::int64_t>(count, static_cast<std::int64_t>(names.size())) - static_cast<std::int64_t>(shown);
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}
