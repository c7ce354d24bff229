/*
 * Holds the record readers to rules that need no expected answer: what is read is compared with
 * the input bytes, with a second reading of its salvaged form, or with a diff against itself.
 * CheckRecordReaders picks the format by file name, then checks each content alone and the two as
 * a pair. No state is kept between calls.
 */
#include "fuzz/record_checks.h"

#include <vector>

#include "fuzz/fuzz_support.h"
#include "record/words.h"
#include "restoretool/record_diff.h"
#include "restoretool/salvage_command.h"

void CheckSalvageReader(const RecordFileFormat& format, const std::string& bytes) {
  const RecordsRead read = ReadRecordBytes(format, bytes);
  FUZZ_CHECK(read.stoppedAt <= bytes.size(), "reading stopped past the file's end");
  FUZZ_CHECK(read.whole || !read.check.empty(), "a file read in part says no why");
  // A negative count is taken as 0 before the cast, which would otherwise turn -1 into a huge
  // limit.
  FUZZ_CHECK(read.records.size() <= static_cast<std::size_t>(read.count < 0 ? 0 : read.count),
             "more records read than the header counts");
  // The records are the file's bytes, whole and in order, up to where
  // reading stopped.
  std::string joined;
  for (const std::string& record : read.records) {
    FUZZ_CHECK(!record.empty() && record.size() >= format.nameSize(), "a record shorter than its name field");
    joined += record;
  }
  // The first record's place is worked out from the end: with reading stopped at 100 and 60 bytes
  // joined, bytes 40 to 99 must match. The size test comes first because the unsigned subtraction
  // could wrap.
  FUZZ_CHECK(joined.size() <= read.stoppedAt &&
                 bytes.compare(read.stoppedAt - joined.size(), joined.size(), joined) == 0,
             "the records read are not the file's bytes before where reading stopped");
  // The file salvage writes of them reads whole, the same records.
  const RecordsRead again = ReadRecordBytes(format, SalvagedBytes(format, read));
  FUZZ_CHECK(again.whole, "the salvaged file does not read whole: " + again.check);
  FUZZ_CHECK(again.records == read.records, "the salvaged file's records are not those read");
}

void CheckRecordDiff(const RecordFileFormat& format, const std::string& before, const std::string& after) {
  const std::vector<std::string> was = ReadRecordBytes(format, before).records;
  const std::vector<std::string> is = ReadRecordBytes(format, after).records;
  const std::vector<RecordDiff> diffs = DiffRecords(format, was, is, nullptr, {});
  FUZZ_CHECK(diffs.size() >= was.size(), "diff left out a record the file held before");
  // A file with itself: where each name is held once, every record is
  // carried, with no change.
  bool distinct = true;
  // Ends at the first repeated name: of A, B, A the pair 0 and 2 clears the flag, and then only
  // the number of diffs is checked.
  for (std::size_t i = 0; i < was.size() && distinct; ++i)
    for (std::size_t j = i + 1; j < was.size() && distinct; ++j)
      distinct = !RecordNamed(format, was[j], RecordName(format, was[i]));
  const std::vector<RecordDiff> same = DiffRecords(format, was, was, nullptr, {});
  FUZZ_CHECK(same.size() == was.size(), "diff of a file with itself names another record");
  for (const RecordDiff& d : same) {
    if (!distinct) break;
    FUZZ_CHECK(std::string(d.what) == kRecordCarried && d.changes.empty(),
               "diff of a file with itself changes " + d.name + " (" + d.what + ")");
  }
}

void CheckRecordReaders(const std::string& fileName, const std::string& before, const std::string& after) {
  RecordFileFormat format;
  // A name without a record format is no breach; nothing is checked.
  if (!RecordFileFormatOf(fileName, &format)) return;
  CheckSalvageReader(format, before);
  CheckSalvageReader(format, after);
  CheckRecordDiff(format, before, after);
}
