#include "formats/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string ShortestDoubleText(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  if (std::isnan(value)) {
    char text[32];
    std::snprintf(text, sizeof text, "nan(0x%016llx)", static_cast<unsigned long long>(bits));
    return text;
  }
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest form that reads back, independent of the locale (GCC's
  // library has it from version 11, on both builds).
  char text[40];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}
