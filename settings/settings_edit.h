// The two changes the utility makes to the settings file's content, applied
// to the whole file held in memory. Line breaks written are CR LF.
#pragma once

#include <cstddef>
#include <string>

// Replaces the value of the line that ends at `lineEnd` (the offset of its
// line break, or the end of the content): the `oldValueLength` bytes before
// `lineEnd` give way to `newValue`. Every other byte stays. Gives the new
// end of that line, right after the new value.
std::size_t RewriteSettingValue(std::string& bytes, std::size_t lineEnd, std::size_t oldValueLength,
                                const std::string& newValue);

// Appends the line key=value, with a line break first when the content does
// not end in a line feed (an empty content included).
void AppendSetting(std::string& bytes, const std::string& key, const std::string& value);
