// What a run did to each record of a file, from the file's records before
// the run and after it: for diff.
#pragma once

#include <string>
#include <vector>

#include "formats/record_bytes.h"
#include "record/result_record.h"

// One field that differs: its name, its value before and after.
struct FieldChange {
  std::string field;
  std::string before;
  std::string after;
};

struct RecordDiff {
  // kRecordDiffering: the run stood a record of other values over the
  // user's; kRecordSuperseded: of the same values; kRecordCarried: the
  // user's record kept (a shape's version slot marked, perhaps);
  // kRecordDropped: the user's record is gone; kRecordNew: a record the user
  // did not have.
  const char* what = "";
  std::string name;
  std::vector<FieldChange> changes;  // of a record in both
  std::vector<RecordField> fields;   // of a record in one only: its values there
};

// The records' fates, the records before in their order, then those new
// in theirs. A record of a name the file held before is matched to the
// first of that name after it, as the merges match names. `merge`, when
// not null, is the run's record of the merge: a record in both of the same
// values is superseded when it names it so, else carried. `names`, when not
// empty, narrows to records of those names.
std::vector<RecordDiff> DiffRecords(const RecordFileFormat& format, const std::vector<std::string>& before,
                                    const std::vector<std::string>& after, const RecordedMerge* merge,
                                    const std::vector<std::string>& names);
