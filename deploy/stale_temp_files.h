// Temporary files that a killed earlier run left beside its destinations.
#pragma once

#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Removes every file whose name marks it as one of the utility's temporary
// files (see platform/temp_names.h) from the folders the run writes into:
// the program folder, the shape database, library, wood and list folders,
// and the current folder, against which bare names resolve. Runs before the
// steps, so that a run after a crash starts clean. Gives what it removed.
InstallReport RemoveStaleTempFiles(const InstallContext& context, UserFiles& files);
