// Step 2: the moving-load library "ml_lib32.fil".
#pragma once

#include "settings/install_context.h"

// Merges the staged library into the user's library at movingLoadLibPath.
// 0 when there is no staged library or a library cannot be merged; else 1.
int MergeMovingLoadLibrary(const InstallContext& run);
