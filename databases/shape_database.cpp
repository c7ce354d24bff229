#include "databases/shape_database.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kVersionTolerance = 0.001;

bool IsCarried(const ShapeRecord& record, const CarryOver& carry) {
  for (const NameTable* table : carry.known) {
    if (table->Contains(record.name(), kShapeNameSize)) return false;
  }
  return true;
}

}  // namespace

double ShapeRecord::VersionSlot() const {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[kShapeVersionSlotOffset + i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ShapeRecord::SetVersionSlot(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) bytes[kShapeVersionSlotOffset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

void ApplyVersionRule(std::int64_t index, double versionSlot, double* version) {
  if (index >= 2 && std::fabs(*version) <= kVersionTolerance) *version = versionSlot;
}

double CarryOverMark(double version) {
  // The stores through volatile round each step to float64; on a 32-bit x86
  // build the x87 unit would otherwise carry extra bits from one step to the
  // next and, for example, truncate 0.3 * 10 to 2.
  volatile double scaled = version * 10.0;
  const double s = scaled;
  std::int32_t tenths;
  if (std::isnan(s)) {
    tenths = 0;
  } else if (s >= 2147483647.0) {
    tenths = std::numeric_limits<std::int32_t>::max();
  } else if (s <= -2147483648.0) {
    tenths = std::numeric_limits<std::int32_t>::min();
  } else {
    tenths = static_cast<std::int32_t>(s);  // toward zero
  }
  volatile double truncated = static_cast<double>(tenths) / 10.0;
  volatile double mark = truncated + 0.05;
  return mark;
}

// ---- ShapeReader ----

bool ShapeReader::Open(const std::string& path) {
  count_ = read_ = 0;
  short_ = false;
  if (!in_.Open(path)) return false;
  std::int32_t count = 0;
  if (!in_.ReadInt32(&count)) {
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

bool ShapeReader::Close() {
  const bool closed = in_.Close();
  return closed && !short_ && read_ == count_;
}

// ---- whole-file operations ----

bool ScanShapeDatabase(const std::string& path, NameTable* names, ShapeDatabaseInfo* info) {
  ShapeReader reader;
  if (!reader.Open(path)) return false;
  info->recordCount = reader.recordCount();
  info->version = 0.0;
  ShapeRecord record;
  std::int64_t index = 0;
  while (reader.Next(&record)) {
    if (names) names->Add(record.name(), kShapeNameSize);
    ApplyVersionRule(index++, record.VersionSlot(), &info->version);
  }
  return reader.Close();
}

bool BuildExtendedDatabase(const std::string& basePath, std::int32_t baseCount,
                           const std::string& extraPath, const CarryOver& carry,
                           ReplacementFile* out) {
  ShapeRecord record;
  // The count is known only once the carried records are written: it is
  // patched in at the end.
  if (!out->WriteInt32(0)) return false;
  {
    ShapeReader base;
    if (!base.Open(basePath)) return false;
    if (base.recordCount() != baseCount) return false;
    while (base.Next(&record)) {
      if (!out->Write(record.bytes, kShapeRecordSize)) return false;
    }
    if (!base.Close()) return false;
  }

  ShapeReader extra;
  if (!extra.Open(extraPath)) return false;
  std::int64_t total = baseCount;
  while (extra.Next(&record)) {
    if (!IsCarried(record, carry)) continue;
    if (carry.markVersionSlot) record.SetVersionSlot(carry.mark);
    if (!out->Write(record.bytes, kShapeRecordSize)) return false;
    ++total;
  }
  if (!extra.Close() || total > std::numeric_limits<std::int32_t>::max()) return false;
  return out->PatchInt32At(0, static_cast<std::int32_t>(total));
}
