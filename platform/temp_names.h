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

}  // namespace plat
