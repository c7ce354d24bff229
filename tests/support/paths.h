// Paths as the tests compare and open them: the product spells them with
// either separator, sometimes doubled, in any letter case.
#pragma once

#include <string>

// `path` with the platform's own separator, for the standard library.
std::string NativePath(std::string path);

// `path` with '/' for every separator and a run of separators taken as one;
// with `foldCase`, letters A to Z lowered as well.
std::string GenericPath(const std::string& path, bool foldCase = false);

// `path` as a key to compare by: generic, folded, relative to `folder` when
// it lies below it, and without a folder's trailing '/'.
std::string RelativePath(const std::string& path, const std::string& folder);

// Whether `path` ends in the whole names of `tail` ("db/gen_db32.fil" ends
// in "gen_db32.fil" and in "db\gen_db32.fil", not in "db32.fil"), either
// separator matching either; an empty tail ends every path.
bool PathEndsWith(const std::string& path, const std::string& tail, bool foldCase = false);

// A path under a held folder as the system names it through the process's
// descriptor (plat::GetHeldFolderPath: "/proc/self/fd/7/gen_db32.fil" on
// Linux), given under the path that folder has now; any other path as it is.
std::string ThroughHeldFolder(const std::string& path);

// A file of the source tree (README.md, docs/run-log.md) by its path
// relative to the tree's root, as this machine names it.
std::string SourceTreePath(const std::string& relative);
