// Step 1, the shape databases of the install list, and step 4, the wood
// databases.
#pragma once

#include "settings/install_context.h"

// Installs the nineteen shipped shape databases and migrates the legacy
// user database. Returns 1.
int InstallDatabases(const InstallContext& run);

// Installs "wood32" and "glulam32" whole into woodDbDir. Returns 1.
int InstallWoodDatabases(const InstallContext& run);
