// Paths as the system resolves them, for telling where a run's files were:
// the run itself uses every path as it is given.
#pragma once

#include <string>

// `path` made absolute against the current folder, as the system resolves
// it ("." and ".." resolved, a run of separators as one; the file need not
// exist). "" stays "", and a path the system cannot resolve stays as it is.
std::string FullPath(const std::string& path);

// The current folder, as the system spells it (no trailing separator but at
// a root); "" when it cannot be told.
std::string CurrentFolderPath();
