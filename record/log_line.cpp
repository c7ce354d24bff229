/*
 * Converts between a list of names and its shortened text in a log line, and joins program
 * arguments for the start line. Names past the listed limit survive only as a number, which
 * reading back discards.
 */
#include "record/log_line.h"

#include <algorithm>

std::string ListedNamesText(const std::vector<std::string>& names, std::int64_t count) {
  std::string text;
  const std::size_t shown = std::min(names.size(), kListedNames);
  for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + names[i];
  // With 26 names, 20 are shown and 6 counted; a count below names.size() is raised to it.
  const std::int64_t more =
      std::max<std::int64_t>(count, static_cast<std::int64_t>(names.size())) - static_cast<std::int64_t>(shown);
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

std::vector<std::string> ListedNamesOf(std::string text) {
  std::vector<std::string> names;
  const std::size_t more = text.rfind(" and ");
  // Requiring the " more" ending keeps a lone name such as "A and B" whole.
  if (more != std::string::npos && text.size() > 5 && text.compare(text.size() - 5, 5, " more") == 0)
    text.erase(more);
  std::size_t at = 0;
  while (!text.empty() && at <= text.size()) {
    const std::size_t comma = text.find(", ", at);
    names.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return names;
}

std::string ArgumentsAsGiven(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 1; i < args.size(); ++i) joined += (i > 1 ? " " : "") + args[i];
  return joined;
}
