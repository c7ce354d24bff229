// Resolution of Windows-style paths on a POSIX file system: `\` and `/` are
// separators, runs of them count as one, and each component is matched
// without regard to the case of A to Z, an exact match first.
#pragma once

#include <string>
#include <vector>

#include "platform/fileapi.h"

namespace plat::posix {

// The components of a path; `absolute` when it starts with a separator.
struct SplitPath {
  bool absolute = false;
  std::vector<std::string> parts;
};
SplitPath Split(const char* path);

struct Resolved {
  std::string path;  // the path on disk (the last component as given when missing)
  std::string name;  // the last component as it is on disk
  DWORD error = ERROR_SUCCESS;  // ERROR_FILE_NOT_FOUND: only the last component is missing
                                // ERROR_PATH_NOT_FOUND: a folder on the way is missing
};

// Resolves every component of `path`. An empty path is ERROR_PATH_NOT_FOUND.
Resolved Resolve(const char* path);

// Finds `name` in the folder `dir` ("" for the current folder): the exact
// name if present, else the first name equal to it without regard to case.
// Returns false when there is none.
bool FindInFolder(const std::string& dir, const std::string& name, std::string* found);

// Joins a folder as Resolve gives it and a name.
std::string Join(const std::string& dir, const std::string& name);

}  // namespace plat::posix
