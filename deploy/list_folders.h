// Step 5, the clean-up of the database staging folder, and steps 6 and 7,
// the redesign and load-combination list folders.
#pragma once

#include <string>

#include "settings/install_context.h"

// Empties the staging folder programDir "temp_databases\" of its files and removes it. A
// sub-folder or a file that cannot be deleted stays, and so does the
// folder. Returns 1.
int RemoveStagingFolder(const InstallContext& run);

// Deploys the staged lists programDir "temp_rlists\" *.asc into the
// redesign list folder. Returns 1.
int InstallRedesignLists(const InstallContext& run);
// Deploys the staged lists programDir "temp_LClists\" *.xml into the
// load-combination list folder. Returns 1.
int InstallLoadCombinationLists(const InstallContext& run);

// The shared routine: makes sure that the last level of `targetDir` exists,
// passes each file of programDir + `stagingName` whose name matches
// `pattern` through the guarded replacement of list files into it, and
// removes the staging folder when that leaves it empty. `stagingName` may
// end in a separator; `targetDir` ends in a separator or, naming a bare
// drive, in a colon.
void InstallListFolder(const InstallContext& run, const std::string& stagingName, const std::string& pattern,
                       const std::string& targetDir);
