// The shape database file: an int32 record count, then that many 228-byte
// records back to back, little-endian, no padding. Each record holds a
// 32-byte name, an int32 and 24 float64 values; value 23 is the version slot.
//
// Only the bytes of the counted records are data: a file shorter than its
// count promises is malformed, and bytes after the last counted record are
// ignored. A count of 0 or less means no records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/name_table.h"
#include "fileio/file_stream.h"
#include "record/outcome.h"

constexpr std::size_t kShapeNameSize = 32;
constexpr std::size_t kShapeValueCount = 24;
constexpr std::size_t kShapeRecordSize = 228;
constexpr std::size_t kShapeVersionSlotOffset = 36 + 8 * (kShapeValueCount - 1);  // 220

// One record exactly as it is on disk. It is kept as bytes so that whatever
// a merge does not change is carried byte for byte (a float64 that passed
// through the x87 unit could lose a NaN payload).
// A check of a record's values, the name and the version slot left out
// (each release sets the slot for its own records): two records with the
// same values have the same check.
std::uint64_t ShapeValuesCheck(const unsigned char* record);

struct ShapeRecord {
  unsigned char bytes[kShapeRecordSize];

  const char* name() const { return reinterpret_cast<const char*>(bytes); }
  double VersionSlot() const;
  void SetVersionSlot(double value);
  // A check of the record's values (the int32 and every value but the
  // version slot, which each release sets for its own records): two records
  // with the same check hold the same values.
  std::uint64_t ValuesCheck() const;
};

// Writes `value` into the version slot of the record at `record`.
void PutShapeVersionSlot(unsigned char* record, double value);

// Why a database whose count promises more records than it holds is
// malformed: the log's check= words.
std::string ShortShapeDatabaseText(std::int32_t count, std::int32_t read);

// What a full read of a database found.
struct ShapeDatabaseInfo {
  std::int32_t recordCount = 0;  // the counted records; 0 for a count <= 0
  double version = 0.0;          // by the version rule
};

// The version rule, applied to each record in file order starting from a
// version of 0: from record index 2 on, while the version so far is within
// 0.001 of zero, it becomes the record's version slot.
void ApplyVersionRule(std::int64_t index, double versionSlot, double* version);

// Reads a database record by record.
class ShapeReader {
 public:
  // Opens the file and reads its count. False when it cannot be opened or
  // holds no complete count.
  bool Open(const std::string& path);
  std::int32_t recordCount() const { return count_; }
  // Reads the next counted record. False after the last one, or when the
  // file ends early or a read fails (then Close() gives false).
  bool Next(ShapeRecord* record);
  // Reads up to `max` of the next counted records into `out`, back to back,
  // and gives how many it read: fewer than `max` only at the last of them,
  // or when the file ends early or a read fails (then Close() gives false).
  std::size_t NextRecords(unsigned char* out, std::size_t max);
  // True when every counted record was read and the file closed cleanly.
  bool Close();
  // Why the file could not be read through: an operation that failed, no
  // complete count, or fewer records than the count promises.
  Trouble Why(const std::string& path) const;

 private:
  InputFile in_;
  std::int32_t count_ = 0;
  std::int32_t read_ = 0;
  bool noCount_ = false;
  bool short_ = false;
};

// Reads every counted record of `path` and checks that they are all there.
// Adds their names to `names` when it is not null. False, with `info` and
// `names` not to be used, when the file cannot be opened or read, or is
// shorter than its count promises.
// `trouble`, when not null, then says why.
bool ScanShapeDatabase(const std::string& path, NameTable* names, ShapeDatabaseInfo* info,
                       Trouble* trouble = nullptr);
