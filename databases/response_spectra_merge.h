// Step 3: the response-spectra library "rspect32.fil".
#pragma once

#include "settings/install_context.h"

// Merges the staged library into the user's library at spectraLibPath.
// 0 when there is no staged library or a library cannot be merged; else 1.
int MergeSpectraLibrary(const InstallContext& run);
