// The product settings file "kelm2dw.ini" in the program directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "journal/user_files.h"
#include "settings/settings_fields.h"
#include "settings/settings_text.h"

// What the read of the settings file did, for the run's log.
struct SettingsReport {
  enum class File {
    kMissing,      // no settings file: the default folders
    kUnchanged,    // read; nothing to write
    kRewritten,    // read, then written with the values below
    kNotWritten,   // read, but the new content could not be written (`error`)
    kUnreadable,   // there, but could not be read (`error`): the run stops
    kPathTooLong,  // its path is longer than the product handles
  };
  std::string path;
  File file = File::kMissing;
  FileError error;
  std::vector<WrittenSetting> filled;  // written (or, not written, meant to be)
  RegionWrite regionWrite = RegionWrite::kNone;
  std::string region;
};

// Reads the product's section of `programDir` "kelm2dw.ini", fills its empty
// path settings and records the region in the file, and gives the seven
// settings fields of the run.
//
// The file is read whole before anything changes; the new content is built
// in memory and, only when it differs, written under a temporary name
// beside the file and renamed over it. No file there (a first install): none
// is created, the fields take their defaults and the run goes on. A file
// that was read but cannot be written stays as it was, and the run goes on
// with the folders that were read.
//
// No fields when the file is there but cannot be read whole (an open refused
// for another reason than a missing file or folder, after the retries of a
// transient lock; a failed read or close): then nothing at all has changed,
// the file's attributes included, and the run must change nothing either,
// so that every staged file waits for a later run.
//
// `report`, when given, receives what was done. `beforeChanges`, when
// given, is told the fields before the file is changed in any way.
std::optional<SettingsFields> ReadProgramSettings(UserFiles& files, const std::string& programDir, std::int32_t regionIndex,
                                                  std::int32_t resetRegionDefaults,
                                                  SettingsReport* report = nullptr,
                                                  const std::function<void(const SettingsFields&)>& beforeChanges = {});
