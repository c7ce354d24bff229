// Step 5, the clean-up of the database staging folder, and steps 6 and 7,
// the redesign and load-combination list folders.
#pragma once

#include <string>
#include <vector>

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "journal/run_folders.h"
#include "settings/install_context.h"

// What the clean-up of the database staging folder is told by the steps
// before it. Names are compared as the file system compares them, without
// regard to case.
struct StagedNames {
  std::vector<std::string> taken;  // every name the steps take from the folder
  std::vector<std::string> keep;   // of those, the shipped files that wait for the next run
  // Names that had a twin in other letter case in the folder when the run
  // began (a Linux folder can hold both): which of the two a step took
  // cannot be told by its name, so neither is removed.
  std::vector<std::string> twins;
};

// Empties the staging folder programDir "temp_databases\" of the shipped
// files the steps dealt with (and of the temporary files a stopped run left
// there, platform/temp_names.h) and removes it: each shipped file is kept in
// the run folder through `files` (UserFiles::KeepStaged), for a restore to
// put back; a temporary file just goes. A file named in `keep`, a
// file that cannot be deleted, a file whose name no step takes and a
// sub-folder (both left: a user's file must never be lost because it was
// put there) stay, and so does the folder. Gives what it did.
InstallReport RemoveStagingFolder(const InstallContext& context, UserFiles& files, const Staging& staging,
                                  const StagedNames& names);

// Deploys the staged lists programDir "temp_rlists\" *.asc into the
// redesign list folder; gives what it did.
InstallReport InstallRedesignLists(const InstallContext& context, UserFiles& files, const Staging& staging);
// Deploys the staged lists programDir "temp_LClists\" *.xml into the
// load-combination list folder; gives what it did.
InstallReport InstallLoadCombinationLists(const InstallContext& context, UserFiles& files, const Staging& staging);

// The shared routine: makes sure that the last level of the run's folder
// `lists` (settings/run_folders_of.h) exists, passes each file of
// programDir + `stagingName` whose name matches `pattern` through the
// guarded replacement of list files into it, and removes the staging folder
// when that leaves it empty (a list that could not be installed waits,
// staged, for the next run). Anything else the staging folder holds is
// left, and said so. `stagingName` may end in a separator; the folder's
// setting ends in a separator or, naming a bare drive, in a colon.
InstallReport InstallListFolder(const InstallContext& context, UserFiles& files, const Staging& staging, const std::string& stagingName, const std::string& pattern,
                                RunFolderWord lists);
