// Names of the temporary files that a copy or a rewrite builds beside its
// destination before renaming it into place. The prefix makes a file left by
// a killed run recognisable, so that a later run can remove it.
#pragma once

#include <string>
#include <string_view>

namespace plat {

constexpr std::string_view kTempPrefix = "~kelmtmp.";

// The stem of a temporary file for `name`; the caller appends a unique tail.
inline std::string TempNameFor(std::string_view name) {
  return std::string(kTempPrefix) + std::string(name) + ".";
}

inline bool IsTempName(std::string_view name) { return name.substr(0, kTempPrefix.size()) == kTempPrefix; }

// Whether `name` is one the program makes: "~kelmtmp.<name>.<n>", a name
// and the tail 1 to 100 (as fileio's replacement file numbers them). A
// user's "~kelmtmp.notes.txt" is none.
inline bool IsOwnTempName(std::string_view name) {
  if (!IsTempName(name)) return false;
  const std::size_t dot = name.rfind('.');
  if (dot <= kTempPrefix.size()) return false;
  const std::string_view tail = name.substr(dot + 1);
  if (tail.empty() || tail.size() > 3 || tail[0] == '0') return false;
  int n = 0;
  for (const char c : tail) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n <= 100;
}

}  // namespace plat
