// The merge of a newly shipped shape database into the user's copy: the
// shipped records stand, the user's records whose names the shipped file
// lacks are appended with the carry-over mark in their version slot, and the
// result replaces the user's copy once a backup of it has been taken.
#pragma once

#include <string>

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// The user's copy of a shape database, in the merged shape databases'
// folder (settings/run_folders_of.h): shapeDbDir, a backslash and the name
// when shapeDbDir is set, else programDir followed by the name.
std::string UserShapeDatabasePath(const InstallContext& context, const std::string& fileName);

// The shape databases merged into the user's copies: the general database,
// and the one whose old copies (below version 1.0) hold shipped records
// that a reference database names, which the legacy database migrates into.
constexpr const char* kGeneralDatabaseName = "gen_db32.fil";
constexpr const char* kReferencedDatabaseName = "aiscdb32.fil";

// Installs the staged database `stagedPath` as the user's copy of
// `fileName`, and gives what it did and the staged file's fate. A malformed
// file, a backup that cannot be taken, a failed operation or a path longer
// than the product handles changes nothing; a staged file that is not
// malformed itself then waits for the next run.
InstallReport MergeShapeDatabase(const InstallContext& context, UserFiles& files, const Staging& staging, const std::string& stagedPath, const std::string& fileName);

// The name of the reference database in the staging folder.
const char* ShapeReferenceDatabaseName();
