// What reading the settings file must give and write, worked out line by
// line from the file's rules, so that the fuzz target can compare it with
// ProcessSettingsBytes.
#pragma once

#include <cstdint>
#include <string>

struct SettingsModelFields {
  std::string shapeDbDir;
  std::string legacyShapeDbPath;
  std::string movingLoadLibPath;
  std::string spectraLibPath;
  std::string woodDbDir;
  std::string redesignListDir;
  std::string lcListDir;
};

struct SettingsModelOutcome {
  std::string bytes;
  SettingsModelFields fields;
  bool defaultRegionPresent = false;
};

// In the first section whose header begins with [KELM (either case), up to
// the next line that begins with [:
//   - a key line whose value is empty (nothing but blanks and tabs after its
//     last '=') gets its default after that '=', unless the default is
//     longer than 999 characters;
//   - DefaultRegion gets the region's name when its value is empty or
//     `reset` is not 0 (after "=" when the line has none), and none at all
//     for a region outside the table;
//   - a storing key with a value gives a folder: the text after its first
//     '=' up to the cut of trailing blanks and tabs, with a backslash added
//     unless it ends in '\', '/' or ':'; a later line replaces an earlier.
// Without DefaultRegion in the section, a valid region's line is appended,
// after a CR LF when the content does not end in a line feed.
SettingsModelOutcome ModelSettings(const std::string& bytes, const std::string& programDir,
                                   std::int32_t regionIndex, std::int32_t reset);
