// Step 5, the clean-up of the database staging folder, and steps 6 and 7,
// the redesign and load-combination list folders.
#pragma once

#include <string>
#include <vector>

#include "fileio/staging.h"
#include "install/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Empties the staging folder programDir "temp_databases\" of its files and
// removes it. A file named in `keep` (a shipped file that waits for the next
// run), a file that cannot be deleted and a sub-folder (left: no step takes
// it) stay, and so does the folder. Names in `keep` are compared as the file
// system compares them, without regard to case. Gives what it did.
InstallReport RemoveStagingFolder(const InstallContext& run, const Staging& staging, const std::vector<std::string>& keep);

// Deploys the staged lists programDir "temp_rlists\" *.asc into the
// redesign list folder; gives what it did.
InstallReport InstallRedesignLists(const InstallContext& run, UserFiles& files, const Staging& staging);
// Deploys the staged lists programDir "temp_LClists\" *.xml into the
// load-combination list folder; gives what it did.
InstallReport InstallLoadCombinationLists(const InstallContext& run, UserFiles& files, const Staging& staging);

// The shared routine: makes sure that the last level of `targetDir` exists,
// passes each file of programDir + `stagingName` whose name matches
// `pattern` through the guarded replacement of list files into it, and
// removes the staging folder when that leaves it empty (a list that could
// not be installed waits, staged, for the next run). Anything else the
// staging folder holds is left, and said so. `stagingName` may
// end in a separator; `targetDir` ends in a separator or, naming a bare
// drive, in a colon.
InstallReport InstallListFolder(const InstallContext& run, UserFiles& files, const Staging& staging, const std::string& stagingName, const std::string& pattern,
                                const std::string& targetDir);
