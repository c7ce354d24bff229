// What the product asks of a path, and how it takes one apart.
#pragma once

#include <cstddef>
#include <string>

// The longest path the product handles, in characters. A longer one is never
// cut: the operation that needs it is skipped.
constexpr std::size_t kMaxPathLength = 999;
inline bool PathFits(const std::string& path) { return path.size() <= kMaxPathLength; }

// The folder part of a path, its last separator included ("" for a bare
// name). Both `\` and `/` count as separators.
std::string FolderPart(const std::string& path);
// The last component of a path.
std::string NamePart(const std::string& path);
