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

// A folder without the separators it ends in, as a folder's own name is
// given to the system ("D:\\data\\" gives "D:\\data"); a path that is
// nothing but one separator stays.
std::string WithoutTrailingSeparators(std::string folder);

// A path as a key for telling whether two paths name the same file as the
// system resolves them: separators alike ('/'), a run of them as one,
// letters folded A-Z, no trailing separator. Two paths with the same key
// name the same file; the keys of a file reached by two different names
// (a link, a short name) differ.
std::string PathKey(const std::string& path);
