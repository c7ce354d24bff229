#include "databases/shape_database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fileio/aligned_buffer.h"
#include "fileio/little_endian.h"

namespace {

// `name`: a record's name field.
bool IsCarried(const char* name, const CarryOver& carry) {
  for (const NameTable* table : carry.known) {
    if (table->Contains(name, kShapeNameSize)) return false;
  }
  return true;
}

bool IsCarried(const ShapeRecord& record, const CarryOver& carry) { return IsCarried(record.name(), carry); }

}  // namespace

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

void CarriedCounter::Add(const void* data, std::size_t size) {
  const unsigned char* in = static_cast<const unsigned char*>(data);
  while (size > 0 && (!headerRead_ || seen_ < count_)) {
    // Whole records are looked at where they are, without a copy.
    if (headerRead_ && have_ == 0 && size >= kShapeRecordSize) {
      ++seen_;
      if (IsCarried(reinterpret_cast<const char*>(in), carry_)) ++carried_;
      in += kShapeRecordSize;
      size -= kShapeRecordSize;
      continue;
    }
    const std::size_t want = headerRead_ ? kShapeRecordSize : 4;
    const std::size_t n = std::min(want - have_, size);
    std::memcpy(record_.bytes + have_, in, n);
    have_ += n;
    in += n;
    size -= n;
    if (have_ < want) return;
    have_ = 0;
    if (!headerRead_) {
      headerRead_ = true;
      count_ = std::max(Int32At(record_.bytes), std::int32_t{0});
      continue;
    }
    ++seen_;
    if (IsCarried(record_, carry_)) ++carried_;
  }
}

bool CountCarried(const std::string& path, const CarryOver& carry, std::int32_t* carried, Trouble* trouble) {
  ShapeReader reader;
  *carried = 0;
  if (!reader.Open(path)) {
    *trouble = reader.Why(path);
    return false;
  }
  ShapeRecord record;
  while (reader.Next(&record)) {
    if (IsCarried(record, carry)) ++*carried;
  }
  if (reader.Close()) return true;
  *trouble = reader.Why(path);
  return false;
}

bool BuildExtendedDatabase(const std::string& basePath, std::int32_t baseCount,
                           const std::string& extraPath, const CarryOver& carry, std::int32_t carriedCount,
                           ReplacementFile* out, BuildReport* report) {
  const auto writeFailed = [&] {
    report->trouble = Trouble{out->tempPath(), Reason::kCopyFailed, "", out->error()};
    return false;
  };
  report->counts = MergeCounts{};
  report->counts.shipped = baseCount;
  const std::int64_t total = std::int64_t{baseCount} + carriedCount;
  if (total > std::numeric_limits<std::int32_t>::max()) {
    report->trouble = Trouble{extraPath, Reason::kMalformed, "more records than a count can hold", FileError{}};
    return false;
  }
  if (!out->WriteInt32(static_cast<std::int32_t>(total))) return writeFailed();
  // Records are read a block at a time and written from where they were
  // read: the carried ones closed up over those that are not, each marked
  // in place. A block fills most of a stream's buffer, so that it goes to
  // the file without another copy, in memory a stream used before.
  constexpr std::size_t kBlockBytes = 1 << 18;
  constexpr std::size_t kBlockRecords = kBlockBytes / kShapeRecordSize;
  const AlignedBuffer buffer(kBlockBytes);
  unsigned char* const block = reinterpret_cast<unsigned char*>(buffer.data());
  {
    ShapeReader base;
    if (!base.Open(basePath) || base.recordCount() != baseCount) {
      report->trouble = base.Why(basePath);
      return false;
    }
    for (std::size_t n = kBlockRecords; n == kBlockRecords;) {
      n = base.NextRecords(block, kBlockRecords);
      if (n > 0 && !out->Write(block, n * kShapeRecordSize)) return writeFailed();
    }
    if (!base.Close()) {
      report->trouble = base.Why(basePath);
      return false;
    }
  }

  ShapeReader extra;
  if (!extra.Open(extraPath)) {
    report->trouble = extra.Why(extraPath);
    return false;
  }
  const auto nameOf = [](const char* field) {
    const void* end = std::memchr(field, '\0', kShapeNameSize);
    return std::string(field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : kShapeNameSize);
  };
  for (std::size_t n = kBlockRecords; n == kBlockRecords;) {
    n = extra.NextRecords(block, kBlockRecords);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char* record = block + i * kShapeRecordSize;
      const char* name = reinterpret_cast<const char*>(record);
      if (!IsCarried(name, carry)) {
        const std::uint64_t* shipped = carry.shipped ? carry.shipped->ValuesOf(name, kShapeNameSize) : nullptr;
        const bool dropped = carry.shipped && !shipped;
        ++(dropped ? report->counts.dropped : report->counts.superseded);
        (dropped ? report->droppedNames : report->supersededNames).push_back(nameOf(name));
        if (!dropped && (!shipped || *shipped != ShapeValuesCheck(record))) {
          ++report->counts.differing;
          report->differingNames.push_back(nameOf(name));
        }
        continue;
      }
      if (report->carriedNames.size() < kCarriedNamesKept) report->carriedNames.push_back(nameOf(name));
      unsigned char* to = block + kept * kShapeRecordSize;
      if (to != record) std::memmove(to, record, kShapeRecordSize);
      if (carry.markVersionSlot) PutShapeVersionSlot(to, carry.mark);
      ++kept;
      ++report->counts.carried;
    }
    if (kept > 0 && !out->Write(block, kept * kShapeRecordSize)) return writeFailed();
  }
  if (!extra.Close()) {
    report->trouble = extra.Why(extraPath);
    return false;
  }
  // The file changed between the read that counted and this one.
  if (report->counts.carried != carriedCount) {
    report->trouble = Trouble{extraPath, Reason::kUnreadable, "changed while it was read", FileError{}};
    return false;
  }
  return true;
}
