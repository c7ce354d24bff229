/*
 * Splits a key line twice over: AnalyseSettingLine searches for the last '=' to place a rewrite,
 * while StoredSettingValue takes the folder from the first.
 */
#include "settings/setting_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value must not be empty, since back() is read unchecked.
bool EndsInSeparatorOrColon(const std::string& value) {
  const char last = value.back();
  return last == '\\' || last == '/' || last == ':';
}

}  // namespace

SettingLine AnalyseSettingLine(std::string_view line) {
  SettingLine result;
  const std::size_t length = line.size();
  std::size_t cut = length;
  while (cut > 1 && IsBlank(line[cut - 1])) --cut;
  result.cutLength = cut;
  for (std::size_t i = cut; i > 1; --i) {
    if (line[i - 1] == '=') {
      result.hasEquals = true;
      result.lastEquals = i - 1;
      break;
    }
  }
  result.empty = cut > 0 && result.lastEquals == cut - 1;
  // Counted from the uncut length: "SHAPE=" with two trailing blanks has cutLength 6, lastEquals 5
  // and oldValueLength 2. Without an '=' the number means nothing, so test hasEquals first.
  result.oldValueLength = length > result.lastEquals ? length - result.lastEquals - 1 : 0;
  return result;
}

bool StoredSettingValue(std::string_view line, const SettingLine& analysis, std::string* folder) {
  const std::string_view cutLine = line.substr(0, analysis.cutLength);
  // "SHAPE=C:\a=b" gives "C:\a=b\", although lastEquals points at the second '='.
  const std::size_t firstEquals = cutLine.find('=');
  if (firstEquals == std::string_view::npos || firstEquals + 1 == cutLine.size()) return false;
  std::string value(cutLine.substr(firstEquals + 1));
  if (!EndsInSeparatorOrColon(value)) value += '\\';
  *folder = value;
  return true;
}
