// The run: its paths and arguments, produced once at start-up and handed to
// every step, which reads it and nothing else of the kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/staging.h"
#include "settings/settings_fields.h"

// Paths are narrow strings. The product's buffers hold 999 characters; a
// path longer than that is never truncated: the operation that needs it is
// skipped (see PathFits).
struct InstallContext : SettingsFields {  // the seven fields the settings file gives
  std::string programDir;  // ends in a separator
  std::int32_t regionIndex = 0;
  std::int32_t resetRegionDefaults = 0;
  // The temporary files a stopped run before this one left in the folders
  // of its journal's entries, for the run to remove first.
  std::vector<std::string> staleTempFiles;

  // Where the installer stages the shipped databases and libraries:
  // programDir "temp_databases\".
  std::string stagingDir() const { return programDir + kDatabaseStaging + "\\"; }
};

// The door to the run's staging folders: the databases' and the lists';
// they and the runs folder are never a user's folders.
Staging StagingOf(const InstallContext& context);

// The run for a program folder and the command line's two numbers, with the
// settings fields as a run without a settings file has them.
InstallContext ContextFor(const std::string& programDir, std::int32_t regionIndex = 0,
                          std::int32_t resetRegionDefaults = 0);
