// The design regions, by the region index of the command line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kRegionCount = 9;
constexpr std::size_t kRegionNameSize = 40;
// Each name padded with zero bytes to 40.
extern const char RegionTable[kRegionCount][kRegionNameSize];

// True when `index` names an entry of RegionTable.
inline bool IsValidRegion(std::int32_t index) { return index >= 0 && index < kRegionCount; }
