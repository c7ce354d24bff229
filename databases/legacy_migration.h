// The migration of the user's legacy shape database into a newly installed
// "aiscdb32.fil": the legacy records whose names the target lacks are added
// to it unchanged, behind the target's own records.
#pragma once

#include <string>

#include "fileservices/outcome.h"

// Extends `targetPath` by the records of the legacy database at
// `legacyPath` that it lacks, after a backup of the target has been taken at
// `backupPath`. The legacy database is only read. A legacy
// database or target that is missing or malformed, a backup that cannot be
// taken or a path longer than the product handles changes nothing. Gives
// what it did: the target merged (with the legacy database as its source),
// backed up, or skipped and why.
Outcomes MigrateLegacyDatabase(const std::string& legacyPath, const std::string& targetPath,
                               const std::string& backupPath);
