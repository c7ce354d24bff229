// Step 5, the clean-up of the database staging folder, and steps 6 and 7,
// the redesign and load-combination list folders.
#pragma once

#include <string>
#include <vector>

#include "fileservices/outcome.h"
#include "settings/install_context.h"

// Empties the staging folder programDir "temp_databases\" of its files and
// removes it. A sub-folder, a file that cannot be deleted and a file named
// in `keep` (a shipped file that an earlier step of the run could not
// install because an operation failed, left for the next run) stay, and so
// does the folder. Gives what it removed.
Outcomes RemoveStagingFolder(const InstallContext& run, const std::vector<std::string>& keep);

// Deploys the staged lists programDir "temp_rlists\" *.asc into the
// redesign list folder; gives what it did.
Outcomes InstallRedesignLists(const InstallContext& run);
// Deploys the staged lists programDir "temp_LClists\" *.xml into the
// load-combination list folder; gives what it did.
Outcomes InstallLoadCombinationLists(const InstallContext& run);

// The shared routine: makes sure that the last level of `targetDir` exists,
// passes each file of programDir + `stagingName` whose name matches
// `pattern` through the guarded replacement of list files into it, and
// removes the staging folder when that leaves it empty (a list that could
// not be installed stays staged, for the next run). `stagingName` may
// end in a separator; `targetDir` ends in a separator or, naming a bare
// drive, in a colon.
Outcomes InstallListFolder(const InstallContext& run, const std::string& stagingName, const std::string& pattern,
                           const std::string& targetDir);
