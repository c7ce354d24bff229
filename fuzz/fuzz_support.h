// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Splits a fuzz input into `count` parts at the separator bytes "\xff\xfe"
// (missing parts are empty), so that one input can describe several files.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count);
