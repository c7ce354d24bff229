// Step 3: the response-spectra library "rspect32.fil".
#pragma once

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Merges the staged library into the user's library at spectraLibPath.
// Gives what it did (see MergeLibrary).
InstallReport MergeSpectraLibrary(const InstallContext& context, UserFiles& files, const Staging& staging);

// The library's name, as it is staged.
const char* SpectraLibraryName();
