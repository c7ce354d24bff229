// The little-endian 32-bit integers of the shipped database files, read
// from their bytes and written to them.
#pragma once

#include <cstdint>

// The four bytes at `bytes`, least significant first, as a signed integer.
inline std::int32_t Int32At(const void* bytes) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                                   std::uint32_t{b[3]} << 24);
}

// `value` as four bytes at `out`, least significant first.
inline void PutInt32(void* out, std::int32_t value) {
  auto* b = static_cast<unsigned char*>(out);
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}
