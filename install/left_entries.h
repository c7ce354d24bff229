// The `left` lines of the entries a search of shipped files passed over
// because Windows never gives them (fileio/folder_search.h). Each names the
// entry as its folder holds it, and no path is ever built from a name with
// a separator in it: such a line names the folder, and the entry as
// `detailPath`, the folder's full path, a `\` and the name as it is.
#pragma once

#include <string>

#include "fileio/folder_search.h"
#include "record/outcome.h"

// `folder`: the folder `search` searched, with or without its separator.
Outcomes LeftEntries(const std::string& folder, const FolderSearch& search);
