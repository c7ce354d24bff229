// Step 1, the shape databases of the install list, and step 4, the wood
// databases.
#pragma once

#include <string>
#include <vector>

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Installs the nineteen shipped shape databases and migrates the legacy
// user database; gives what it did to each file.
InstallReport InstallDatabases(const InstallContext& context, UserFiles& files, const Staging& staging);

// Installs "wood32" and "glulam32" whole into woodDbDir; gives what it did.
InstallReport InstallWoodDatabases(const InstallContext& context, UserFiles& files, const Staging& staging);

// The name of every file the steps take from the database staging folder:
// the install list's databases, the reference database, the two libraries
// and the wood databases. The clean-up of that folder removes no other.
std::vector<std::string> StagedDatabaseNames();

// The staged files that wait with a staged file that waits for the next
// run: the reference database waits with "aiscdb32.fil", whose merge may
// need it.
std::vector<std::string> StagedCompanions(const std::string& stagedName);
