// Step 3: the response-spectra library "rspect32.fil".
#pragma once

#include "install/outcome.h"
#include "settings/install_context.h"

// Merges the staged library into the user's library at spectraLibPath.
// Gives what it did (see MergeLibrary).
InstallReport MergeSpectraLibrary(const InstallContext& run);
