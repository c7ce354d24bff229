// The keys of the product's settings section and how each is recognised.
#pragma once

#include <string_view>

// What an empty value of a key is filled with.
enum class EmptyValueText {
  kProgramDir,       // the program directory
  kRedesignListDir,  // the program directory and "kelm__redesign_lists\"
  kLcListDir,        // the program directory and "kelm__LC_lists\"
  kRegionName,       // the region of the command line
};

// Which folder a key's non-empty value gives, if any.
enum class StoredFolder { kNone, kShapeDb, kWoodDb, kMovingLoadLib, kSpectraLib, kRedesignList, kLcList };

struct SettingKey {
  // The letters tested, one per position from the start of the line; '?'
  // marks a position that is not examined. Letters match in either case.
  const char* pattern;
  EmptyValueText whenEmpty;
  StoredFolder stores;
};

// The key that `line` starts with, or nullptr. Only the pattern's positions
// are examined, so "SHAPExyz=" is the shape key and " SHAPE=" is no key.
const SettingKey* MatchSettingKey(std::string_view line);

// True for the key that records the region (DefaultRegion).
bool IsDefaultRegionKey(const SettingKey& key);

// True when `line` opens the product's section: '[' and then K, E, L, M in
// either case; the rest of the line is not examined.
bool IsProductSectionHeader(std::string_view line);
