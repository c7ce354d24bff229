// The logfmt quoting of the run's log and the journal: a value with a blank,
// a quote, an '=', a control character or nothing is quoted, and '"', '\'
// and control characters are escaped inside quotes. A backslash alone calls
// for no quotes, so that a Windows path stays as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A value as a field writes it.
std::string LogValue(const std::string& value);

using LogFields = std::vector<std::pair<std::string, std::string>>;

// Reads `text` as fields "key=value" parted by single blanks, keys of lower
// case letters, digits and '_', values as LogValue writes them. False when
// the text is not such a list.
bool ParseLogFields(const std::string& text, LogFields* fields);
