// The migration of the user's legacy shape database into a newly installed
// "aiscdb32.fil": the legacy records whose names the target lacks are added
// to it unchanged, behind the target's own records.
#pragma once

#include <string>

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"

struct Migration {
  // kNothingStaged: nothing to migrate (no legacy database, or no target
  // that can be read); kMerged: migrated; kGoes: the legacy database is
  // malformed or a folder, which holds nothing back; kWaits: an operation
  // failed (a read of the legacy database, the backup, a write, the rename),
  // which holds the target's install back until a run that can migrate.
  // `cause` says why.
  StagedFate result;
  FileError error;     // kWaits: the failed read, when no line below gives it
  Outcomes outcomes;   // what it did on the way: backed up, skipped and why
  FileOutcome merged;  // when migrated: the merge, for the install to report
};

// Extends `targetPath` (the shipped file that is to become the user's file
// `userPath`, which the lines name) by the records of the legacy database at
// `legacyPath` that it lacks, after a backup of the target has been taken at
// `backupPath`. The legacy database is only read; nothing changes unless the
// migration is done.
Migration MigrateLegacyDatabase(UserFiles& files, const Staging& staging, const std::string& legacyPath, const std::string& targetPath,
                                const std::string& userPath, const std::string& backupPath);
