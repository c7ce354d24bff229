/*
 * Expands short descriptions into complete shape database or library files for fuzzing. The first
 * byte chooses how the header lies and whether stray bytes follow; each further pair of bytes
 * becomes one record, the first for its name and the second for its contents. An empty description
 * gives a file of no records, and an odd last byte is ignored.
 */
#include "fuzz/compact_files.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// Pairs that are one name to the merges (case of A to Z, bytes after the
// NUL), pairs that are not (case of other bytes), an empty name and names
// that fill the whole field. "#" stands for a field-wide name.
const char* const kCompactNames[] = {
    "W8X10", "w8x10", "HSS4X4", "hss4x4", "C\0tail1", "c\0tail2", "", "#L",
    "#l",    "\xc9T", "\xe9T",  "A[",     "a{",       "Z@",       "z`", "USER1",
};

// Any code is valid, as it is taken modulo 16. Entries 4 and 5 need their length given, because a
// length search would stop at their inner NUL; reordering the names means changing those numbers
// too.
std::string NameField(std::uint8_t code, std::size_t width) {
  const char* name = kCompactNames[code % 16];
  std::string field;
  if (name[0] == '#') {
    field.assign(width, name[1]);
  } else {
    // The names with a tail after their NUL are 7 bytes long.
    field.assign(name, (code % 16 == 4 || code % 16 == 5) ? 7 : std::char_traits<char>::length(name));
    field.resize(width, '\0');
  }
  return field;
}

// Indexed by four bits, so there must be 16 entries. The first ones lie around the version rule's
// tolerance: 0.001 still counts as no version, 0.0011 does not.
const double kVersions[] = {
    0.0, 0.0005, -0.0005, 0.001, 0.0011, 0.5, 0.99, 1.0, 1.1, 1.19, 2.0, -3.0,
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, 0.3,
};

// For three records the four cases give 3, 4, 2 and -4: the true count, a file that is short, a
// last record left uncounted, and a negative count.
std::int32_t Count(std::uint8_t header, std::size_t records) {
  const auto n = static_cast<std::int32_t>(records);
  switch (header & 3) {
    case 1: return n + 1;
    case 2: return n - 1;
    case 3: return -n - 1;
  }
  return n;
}

std::string Stray(std::uint8_t header) { return (header & 4) ? std::string("\x01\x02\x03", 3) : std::string(); }

}  // namespace

std::string ExpandShapeFile(const std::string& description) {
  const std::uint8_t header = description.empty() ? 0 : static_cast<std::uint8_t>(description[0]);
  std::string body;
  std::size_t records = 0;
  for (std::size_t i = 1; i + 1 < description.size(); i += 2, ++records) {
    const auto name = static_cast<std::uint8_t>(description[i]);
    const auto value = static_cast<std::uint8_t>(description[i + 1]);
    const std::int32_t integer = value >> 4;
    body += NameField(name, 32);
    body += Int32Field(integer);
    // The steps of 32 keep the values of different integers apart: 2 gives 64.5 to 86.5, 3 starts
    // at 96.5. The low four bits change just the version slot, which ShapeValuesCheck leaves out.
    for (int v = 0; v < 23; ++v) body += Float64Field(integer * 32.0 + v + 0.5);
    body += Float64Field(kVersions[value & 15]);
  }
  return Int32Field(Count(header, records)) + body + Stray(header);
}

std::string ExpandLibraryFile(const std::string& description, const LibraryLayout& layout) {
  const std::uint8_t header = description.empty() ? 0 : static_cast<std::uint8_t>(description[0]);
  std::string body;
  std::size_t records = 0;
  for (std::size_t i = 1; i + 1 < description.size(); i += 2, ++records) {
    const auto name = static_cast<std::uint8_t>(description[i]);
    const auto value = static_cast<std::uint8_t>(description[i + 1]);
    // 0 to 6 are real item counts; 7 writes a count of -1 with no items after it.
    const int items = (value & 7) == 7 ? -1 : (value & 7);
    body += NameField(name, layout.nameSize);
    body += Int32Field(items);
    for (int k = 0; k < items; ++k) {
      std::string item;
      while (item.size() < layout.itemSize) item += Float64Field((value >> 3) + k * 0.25 + item.size());
      // Cuts the last float64 when the item size is not a multiple of eight.
      body += item.substr(0, layout.itemSize);
    }
  }
  std::string out = Int32Field(Count(header, records));
  // Bit 3 makes the stated width one too large, which ReadHeader refuses, while the records keep
  // the true width.
  if (layout.nameSizeInHeader) out += Int32Field(static_cast<std::int32_t>((header & 8) ? layout.nameSize + 1 : layout.nameSize));
  return out + body + Stray(header);
}
