// Temporary files that a killed earlier run left beside its destinations.
#pragma once

#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Removes the temporary files a stopped run left: those of the stopped
// run's journal (context.staleTempFiles, wherever the settings now send the
// run), then every file named as one of the utility's own temporary files
// (platform/temp_names.h, IsOwnTempName) in the folders the run writes
// into: the program folder, the shape database, library, wood and list
// folders, and the current folder, against which bare names resolve. A
// user's "~kelmtmp.notes.txt" stays. Runs before the steps, so that a run
// after a crash starts clean. Gives what it removed.
InstallReport RemoveStaleTempFiles(const InstallContext& context, UserFiles& files);
