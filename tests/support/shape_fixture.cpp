/*
 * Builds shape database files in memory and takes them apart again for tests. Each row's 23
 * doubles are worked out from its integer, so the decoder can tell whether they survived without
 * the rows storing them. Both directions must agree on the layout and the pattern.
 * SampleProgramFolder makes empty folders and a context whose paths point into them.
 */
#include "tests/support/shape_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>

namespace {

// 32 for the name, 4 for the integer, 23 * 8 = 184 for the values and 8 for the version.
constexpr std::size_t kRecordSize = 228;
constexpr std::size_t kNameSize = 32;

// Integers 20 and 21 give 640.5 to 662.5 and 672.5 to 694.5: the step of 32 exceeds the 23 values,
// so values from another row show up.
double Pattern(std::int32_t integer, int i) { return integer * 32.0 + i + 0.5; }

void PutLittleEndian(std::string* out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t GetLittleEndian(const std::string& in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
  return value;
}

std::uint64_t Bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double FromBits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

}  // namespace

bool ShapeRow::operator==(const ShapeRow& other) const {
  // Versions are compared by their bits, so 0.0 and -0.0 differ.
  return name == other.name && integer == other.integer && Bits(version) == Bits(other.version) &&
         valuesIntact == other.valuesIntact;
}

std::ostream& operator<<(std::ostream& out, const ShapeRow& row) {
  out << "{\"";
  for (char c : row.name) {
    if (c >= 0x20 && c < 0x7f) out << c;
    else out << "\\x" << std::hex << (static_cast<unsigned>(c) & 0xFF) << std::dec;
  }
  out << "\", " << row.integer << ", " << std::setprecision(17) << row.version;
  if (!row.valuesIntact) out << ", values damaged";
  return out << "}";
}

std::string ShapeFile(const ShapeRows& rows) { return ShapeFile(static_cast<std::int32_t>(rows.size()), rows); }

// `count` is written as given, so a test can make a header that disagrees with its rows.
std::string ShapeFile(std::int32_t count, const ShapeRows& rows, const std::string& trailing) {
  std::string out;
  out.reserve(4 + rows.size() * kRecordSize + trailing.size());
  PutLittleEndian(&out, static_cast<std::uint32_t>(count), 4);
  for (const ShapeRow& row : rows) {
    std::string name = row.name.substr(0, kNameSize);
    name.resize(kNameSize, '\0');
    out += name;
    PutLittleEndian(&out, static_cast<std::uint32_t>(row.integer), 4);
    for (int i = 0; i < 23; ++i) PutLittleEndian(&out, Bits(Pattern(row.integer, i)), 8);
    PutLittleEndian(&out, Bits(row.version), 8);
  }
  return out + trailing;
}

ShapeContents DecodeShapeFile(const std::string& bytes) {
  ShapeContents contents;
  if (bytes.size() < 4) return contents;
  contents.hasHeader = true;
  contents.count = static_cast<std::int32_t>(GetLittleEndian(bytes, 0, 4));
  std::size_t at = 4;
  // Stops at the count or at the last whole record: a count of 3 over 4 + 2 * 228 + 10 bytes gives
  // 2 rows and 10 trailing bytes, and a negative count gives no rows.
  for (std::int32_t k = 0; k < contents.count && at + kRecordSize <= bytes.size(); ++k, at += kRecordSize) {
    ShapeRow row;
    row.name = bytes.substr(at, kNameSize);
    // For a name of zeros alone the search gives npos, and npos + 1 is 0, so the whole name is
    // erased.
    row.name.erase(row.name.find_last_not_of('\0') + 1);
    row.integer = static_cast<std::int32_t>(GetLittleEndian(bytes, at + 32, 4));
    for (int i = 0; i < 23; ++i) {
      if (GetLittleEndian(bytes, at + 36 + 8 * i, 8) != Bits(Pattern(row.integer, i))) row.valuesIntact = false;
    }
    row.version = FromBits(GetLittleEndian(bytes, at + 220, 8));
    contents.rows.push_back(row);
  }
  contents.trailingBytes = bytes.size() - at;
  return contents;
}

ShapeRows ReadShapeRows(const std::string& path) {
  const ShapeContents contents = DecodeShapeFile(ReadBytes(path));
  EXPECT_TRUE(contents.hasHeader) << path;
  EXPECT_EQ(static_cast<std::size_t>(contents.count < 0 ? 0 : contents.count), contents.rows.size()) << path;
  EXPECT_EQ(contents.trailingBytes, 0u) << path;
  return contents.rows;
}

SampleProgramFolder::SampleProgramFolder() {
  MakeDirectory(dir_ / "prog/temp_databases");
  MakeDirectory(dir_ / "db");
  MakeDirectory(dir_ / "wood");
  context_.programDir = dir_ / "prog\\";
  context_.shapeDbDir = dir_ / "db\\";
  context_.legacyShapeDbPath = dir_ / "prog\\kelmdb32.fil";
  context_.woodDbDir = dir_ / "wood\\";
}
