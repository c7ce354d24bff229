// The settings file's rules over its content in memory: read the product's
// section, fill empty values, record the region, derive the fields. No file
// is touched here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings_fields.h"

// A value the rules wrote: the key as the line spells it, and the value.
struct WrittenSetting {
  std::string key;
  std::string value;
};

// What became of the DefaultRegion line.
enum class RegionWrite {
  kNone,       // left as it was (or no valid region to write)
  kWritten,    // its value set, in the line that was there
  kAppended,   // a line added at the end of the content
};

struct SettingsOutcome {
  std::string bytes;                  // the content after every rewrite and the append
  SettingsFields fields;              // from the folders the content gave as read
  bool defaultRegionPresent = false;  // the section has a DefaultRegion line
  std::vector<WrittenSetting> filled;  // the empty values filled, in the order of their lines
  RegionWrite regionWrite = RegionWrite::kNone;
  std::string region;                 // the region name written or appended
};

// Applies the rules to the content of a settings file that was read whole.
// Lines end at a line feed; a carriage return just before it belongs to the
// line break. Lines of any length are read whole.
//
// In the first section whose header begins with [KELM, each key line whose
// value is empty gets its default (see settings_keys.h), and DefaultRegion
// gets the region's name when empty or when `resetRegionDefaults` is not 0.
// A section without DefaultRegion gets the line appended at the end of the
// content. A region index outside the table writes no region at all; a
// default value longer than a path may be is not written.
SettingsOutcome ProcessSettingsBytes(const std::string& bytes, const std::string& programDir,
                                     std::int32_t regionIndex, std::int32_t resetRegionDefaults);
