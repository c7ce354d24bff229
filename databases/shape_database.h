// The merge's side of the shape database: which records of one file are
// carried into another, and the extended database it writes. The file's
// format and its reader are in formats/shape_records.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fileio/file_stream.h"
#include "formats/name_table.h"
#include "formats/shape_records.h"
#include "record/outcome.h"

// The mark a carried-over record gets in its version slot: the version
// truncated to tenths, plus 0.05, every step rounded to float64. A version
// whose tenths do not fit an int32 is clamped to the int32 range; NaN counts
// as 0.
double CarryOverMark(double version);

// Which records of a file are carried into another: those whose names none
// of `known` holds. With `markVersionSlot`, a carried record's version slot
// is replaced by `mark`; otherwise the record is carried unchanged.
struct CarryOver {
  std::vector<const NameTable*> known;
  // The shipped file's names, one of `known`: a record it names is
  // superseded; one that only another known table (the reference database)
  // names is dropped. Null: every record not carried is superseded.
  const NameTable* shipped = nullptr;
  bool markVersionSlot = false;
  double mark = 0.0;
};

// Counts the counted records of a database that `carry` selects, from its
// bytes given in order: a merge learns how many records it carries over on
// the read that backs the user's file up, and writes its final count first.
// The count may fall short of the file's for a file that is shorter than
// its count promises: the merge's own read finds that.
class CarriedCounter {
 public:
  explicit CarriedCounter(CarryOver carry) : carry_(std::move(carry)) {}
  void Add(const void* data, std::size_t size);
  std::int32_t carried() const { return carried_; }

 private:
  CarryOver carry_;
  ShapeRecord record_;
  std::size_t have_ = 0;      // bytes of the header, then of the record, so far
  bool headerRead_ = false;
  std::int32_t count_ = 0;    // the records the header counts
  std::int32_t seen_ = 0;     // the records read through
  std::int32_t carried_ = 0;
};

// Reads every counted record of `path` and counts those that `carry`
// selects. False, with `trouble` saying why, when the file cannot be read
// through or is shorter than its count promises.
bool CountCarried(const std::string& path, const CarryOver& carry, std::int32_t* carried, Trouble* trouble);

// Writes to `out` (begun, nothing written yet) the database that extends
// `basePath` by the records of `extraPath` that `carry` selects: a header
// with the new count, the counted records of the base, then the carried
// records in their order. `baseCount` is the base's count as a scan gave it,
// `carriedCount` the records of `extraPath` that `carry` selects, as counted
// before (the header is written first, so that the file is written once,
// front to back). False when a file cannot be read completely, a write
// fails, the new count does not fit an int32 or `extraPath` no longer holds
// `carriedCount` such records; `out` is then not to be committed.
bool BuildExtendedDatabase(const std::string& basePath, std::int32_t baseCount,
                           const std::string& extraPath, const CarryOver& carry, std::int32_t carriedCount,
                           ReplacementFile* out, BuildReport* report);
