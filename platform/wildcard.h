// Matching of file names against the search patterns of FindFirstFileA.
// Pure logic with no system call: the POSIX layer searches with it, and the
// folder steps use it to pass over names that Windows also returns when a
// pattern matches an entry's 8.3 short name only.
#pragma once

#include <string_view>

#include "platform/case_fold.h"

namespace plat {

// True when `name` matches `pattern`: `*` stands for any run of characters,
// `?` for any one character, letters A to Z match in either case, every
// other byte matches itself. A pattern that ends in ".*" also matches a name
// without a dot ("*.*" matches every name), as on Windows.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace plat
