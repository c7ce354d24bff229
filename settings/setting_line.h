// The value part of one key line of the settings file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct SettingLine {
  // The line's length once trailing blanks and tabs are cut off.
  std::size_t cutLength = 0;
  // Whether an '=' was found searching back from the end to position 1, and
  // where; 0 when there is none (position 0 is never examined).
  bool hasEquals = false;
  std::size_t lastEquals = 0;
  // The value is empty: after the cut, the last '=' ends the line.
  bool empty = false;
  // The characters after the last '=' in the line as read, trailing blanks
  // and tabs included: what a rewrite replaces.
  std::size_t oldValueLength = 0;
};

// Examines a non-empty line (its line break not included).
SettingLine AnalyseSettingLine(std::string_view line);

// The folder a line gives: everything after its first '=' up to the end of
// the cut line, with a backslash appended unless it already ends in a
// separator ('\' or '/') or a colon. False, with `folder` untouched, when the
// line has no '=' or nothing follows it.
bool StoredSettingValue(std::string_view line, const SettingLine& analysis, std::string* folder);
