/*
 * Splices text into the settings content in place, which moves every later offset when lengths
 * differ.
 */
#include "settings/settings_edit.h"

std::size_t RewriteSettingValue(std::string& bytes, std::size_t lineEnd, std::size_t oldValueLength,
                                const std::string& newValue) {
  // A lineEnd of 8 with 2 old bytes starts at 6; a length of 0 inserts at lineEnd. The length must
  // not exceed lineEnd.
  const std::size_t valueStart = lineEnd - oldValueLength;
  bytes.replace(valueStart, oldValueLength, newValue);
  return valueStart + newValue.size();
}

void AppendSetting(std::string& bytes, const std::string& key, const std::string& value) {
  if (bytes.empty() || bytes.back() != '\n') bytes += "\r\n";
  bytes += key;
  bytes += '=';
  bytes += value;
  bytes += "\r\n";
}
