// A last-write time as the file layer keeps it: a count that only orders
// times and is handed back unchanged.
#pragma once

#include <cstdint>

using FileTimeStamp = std::uint64_t;
