/*
 * Works out, in memory alone, what putting named pre-run records back does to a file. PlanTake
 * starts from a copy of the records the file holds now, judges each name against the pre-run list
 * and the list as the run left it, and edits that copy. The new bytes are put together at the end,
 * after the last name, so a refusal on any name gives a plan without bytes.
 */
#include "restoretool/record_take.h"

#include <cstddef>

#include "fileio/little_endian.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t FirstNamed(const RecordFileFormat& format, const std::vector<std::string>& records, const std::string& name) {
  for (std::size_t i = 0; i < records.size(); ++i)
    if (RecordNamed(format, records[i], name)) return i;
  return kNone;
}

bool NameFits(const RecordFileFormat& format, const std::string& name) {
  return !name.empty() && name.size() <= format.nameSize() && name.find('\0') == std::string::npos;
}

// The record under another name: its name field that name, NUL-filled.
std::string Renamed(const RecordFileFormat& format, std::string record, const std::string& name) {
  // The field is cleared first: in an 8-byte field, XY written straight over ABCDEF would read
  // XYCDEF.
  record.replace(0, format.nameSize(), std::string(format.nameSize(), '\0'));
  record.replace(0, name.size(), name);
  return record;
}

TakePlan Refused(TakeRefusal why, const std::string& name) {
  TakePlan plan;
  plan.refused = why;
  plan.refusedName = name;
  return plan;
}

}  // namespace

TakePlan PlanTake(const RecordFileFormat& format, const std::vector<std::string>& before, const RecordsRead* asLeft,
                  const RecordsRead& now, const std::vector<std::string>& names, const std::string* as) {
  TakePlan plan;
  std::vector<std::string> records = now.records;
  std::vector<std::size_t> done;  // the pre-run records named so far
  bool taken = false;
  for (const std::string& name : names) {
    const std::size_t i = FirstNamed(format, before, name);
    if (i == kNone) return Refused(TakeRefusal::kNoPreRunRecord, name);
    bool again = false;
    // Duplicates are told by the record found, not by spelling, so two names that match one record
    // count once.
    for (std::size_t d : done) again = again || d == i;
    if (again) continue;
    done.push_back(i);
    const std::string& pre = before[i];
    RecordTake take{RecordName(format, pre)};
    if (as) {
      if (!NameFits(format, *as)) return Refused(TakeRefusal::kNameDoesNotFit, *as);
      // The list already holds what this call added, so a second record under the same new name is
      // refused too.
      if (FirstNamed(format, records, *as) != kNone) return Refused(TakeRefusal::kNameTaken, *as);
      records.push_back(Renamed(format, pre, *as));
      taken = true;
      plan.records.push_back(take);
      continue;
    }
    const std::size_t j = FirstNamed(format, records, name);
    if (j != kNone && records[j] == pre) {
      take.fate = RecordTakeFate::kAsBefore;
    } else if (!asLeft) {
      take.fate = RecordTakeFate::kAfterNotKept;
    } else {
      const std::size_t k = FirstNamed(format, asLeft->records, name);
      // A record missing now must also be missing from what the run left; one present must match
      // it byte for byte.
      const bool asTheRunLeftIt = j == kNone ? k == kNone : k != kNone && records[j] == asLeft->records[k];
      if (!asTheRunLeftIt) {
        take.fate = RecordTakeFate::kChangedSince;
      } else {
        if (j == kNone) records.push_back(pre);
        else records[j] = pre;
        taken = true;
      }
    }
    plan.records.push_back(take);
  }
  if (!taken) return plan;
  plan.bytes = now.header;
  // The header's first four bytes hold the record count, which grows when a dropped record is put
  // back: 40 becomes 41.
  PutInt32(&plan.bytes[0], static_cast<std::int32_t>(records.size()));
  for (const std::string& record : records) plan.bytes += record;
  return plan;
}
