// The process-wide record of a run, filled at start-up and read by every
// step, and the table of design regions.
#pragma once

#include <cstdint>
#include <string>

// Paths are narrow strings. The product's buffers hold 999 characters; a
// path longer than that is never truncated: the operation that needs it is
// skipped (see PathFits).
struct InstallContext {
  std::string programDir;        // ends in a separator
  std::string shapeDbDir;        // ends in a backslash or a colon, or empty
  std::string legacyShapeDbPath;
  std::string movingLoadLibPath;
  std::string spectraLibPath;
  std::string woodDbDir;
  std::string redesignListDir;
  std::string lcListDir;
  std::int32_t regionIndex = 0;
  std::int32_t resetRegionDefaults = 0;
};

// The one context of the process. Start-up fills it; the steps read it.
InstallContext& Context();

constexpr int kRegionCount = 9;
constexpr std::size_t kRegionNameSize = 40;
extern const char RegionTable[kRegionCount][kRegionNameSize];

// True when `index` names an entry of RegionTable.
inline bool IsValidRegion(std::int32_t index) { return index >= 0 && index < kRegionCount; }

// The longest path the product handles, in characters.
constexpr std::size_t kMaxPathLength = 999;
inline bool PathFits(const std::string& path) { return path.size() <= kMaxPathLength; }
