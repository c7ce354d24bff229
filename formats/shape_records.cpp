/*
 * Reads a shape database in file order, checks that its counted records are present and derives
 * its version. A reader is opened, asked for records until it gives none, then closed; Close tells
 * a normal end from an early one, and Why explains a failure from the state left behind.
 * ScanShapeDatabase runs that sequence and feeds each record to the name table and the version
 * rule.
 */
#include "formats/shape_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fileio/aligned_buffer.h"
#include "fileio/little_endian.h"

#include "fileio/content_hash.h"

namespace {

constexpr double kVersionTolerance = 0.001;

}  // namespace

// Shifting the bits out from the lowest byte stores them little-endian on any host, the order
// VersionSlot reads back.
void PutShapeVersionSlot(unsigned char* record, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) record[kShapeVersionSlotOffset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::string ShortShapeDatabaseText(std::int32_t count, std::int32_t read) {
  return "count " + std::to_string(count) + " but the file holds " + std::to_string(read) + " records";
}

double ShapeRecord::VersionSlot() const {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[kShapeVersionSlotOffset + i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ShapeRecord::SetVersionSlot(double value) { PutShapeVersionSlot(bytes, value); }

// Covers bytes 32 to 219, which are the int32 and the first 23 values: 4 + 23 * 8 = 188 bytes.
std::uint64_t ShapeValuesCheck(const unsigned char* record) {
  return CheckBytes(record + kShapeNameSize, kShapeVersionSlotOffset - kShapeNameSize);
}

std::uint64_t ShapeRecord::ValuesCheck() const { return ShapeValuesCheck(bytes); }

// Slots of 1.0, 1.1, 0.0, 1.19 and 2.0 give 1.19: indexes 0 and 1 are passed over, index 2 leaves
// the version at zero, and index 3 settles it. A NaN, once taken, also stays, since its comparison
// is false.
void ApplyVersionRule(std::int64_t index, double versionSlot, double* version) {
  if (index >= 2 && std::fabs(*version) <= kVersionTolerance) *version = versionSlot;
}

// ---- ShapeReader ----

bool ShapeReader::Open(const std::string& path) {
  // Clears what an earlier file left, so that one reader can open several in turn.
  count_ = read_ = 0;
  noCount_ = short_ = false;
  if (!in_.Open(path)) return false;
  std::int32_t count = 0;
  if (!in_.ReadInt32(&count)) {
    noCount_ = true;
    in_.Close();
    return false;
  }
  count_ = count > 0 ? count : 0;
  return true;
}

bool ShapeReader::Next(ShapeRecord* record) {
  if (short_ || read_ >= count_ || !in_.IsOpen()) return false;
  if (!in_.Read(record->bytes, kShapeRecordSize)) {
    short_ = true;
    return false;
  }
  ++read_;
  return true;
}

std::size_t ShapeReader::NextRecords(unsigned char* out, std::size_t max) {
  if (short_ || read_ >= count_ || !in_.IsOpen()) return 0;
  // Never asks for more than the counted records, so bytes after them are not handed out as data.
  // The test above keeps the difference positive.
  const std::size_t want = std::min(max, static_cast<std::size_t>(count_ - read_));
  const std::size_t got = in_.ReadSome(out, want * kShapeRecordSize);
  // A record cut off by the end of the file is dropped: 500 bytes make two records, and if three
  // were wanted the file is marked short.
  const std::size_t records = got / kShapeRecordSize;
  if (records < want) short_ = true;
  read_ += static_cast<std::int32_t>(records);
  return records;
}

bool ShapeReader::Close() {
  // The stream is closed before the counts are judged, so a short file is closed too. A caller
  // that stops before the last record also gets false.
  const bool closed = in_.Close();
  return closed && !short_ && read_ == count_;
}

Trouble ShapeReader::Why(const std::string& path) const {
  Trouble t;
  t.path = path;
  // The stream's error goes first, because a failed read also sets the short mark and would
  // otherwise be reported as a malformed file.
  if (!in_.error().none()) {
    t.reason = Reason::kUnreadable;
    t.error = in_.error();
  } else if (noCount_) {
    t.reason = Reason::kMalformed;
    t.detail = "no record count";
  } else {
    t.reason = Reason::kMalformed;
    t.detail = ShortShapeDatabaseText(count_, read_);
  }
  return t;
}

// ---- whole-file operations ----

bool ScanShapeDatabase(const std::string& path, NameTable* names, ShapeDatabaseInfo* info, Trouble* trouble) {
  ShapeReader reader;
  if (!reader.Open(path)) {
    if (trouble) *trouble = reader.Why(path);
    return false;
  }
  info->recordCount = reader.recordCount();
  info->version = 0.0;
  // Room for the names the count promises, within reason: a count that the
  // file does not hold must not take memory it cannot use.
  constexpr std::int32_t kReservedNames = 1 << 20;
  if (names) names->Reserve(static_cast<std::size_t>(std::min(reader.recordCount(), kReservedNames)));
  ShapeRecord record;
  std::int64_t index = 0;
  while (reader.Next(&record)) {
    if (names) names->Add(record.name(), kShapeNameSize, record.ValuesCheck());
    ApplyVersionRule(index++, record.VersionSlot(), &info->version);
  }
  if (reader.Close()) return true;
  if (trouble) *trouble = reader.Why(path);
  return false;
}
