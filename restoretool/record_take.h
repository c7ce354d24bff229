// What take does to a file's records, decided from the records a run's
// pre-run copy holds, those of the file as the run left it and those of the
// file now. Nothing is read from a disk here.
//
// Each record is judged as a restore judges a file: one as the run left it
// is taken (its pre-run bytes put back in its place, or added at the end
// where the run dropped it); one that holds its pre-run bytes already needs
// nothing; one changed since the run is left as it is. With `as`, the
// pre-run record is added under that name instead, whatever the file holds
// of its own name.
#pragma once

#include <string>
#include <vector>

#include "formats/record_bytes.h"

enum class RecordTakeFate {
  kTaken,         // put back (or, with `as`, added)
  kAsBefore,      // it holds its pre-run values already
  kChangedSince,  // it was changed since the run: left as it is
  kAfterNotKept,  // the file changed since the run and no copy holds it as
                  // the run left it: no record of it can be judged
};

struct RecordTake {
  std::string name;  // as the pre-run copy spells it
  RecordTakeFate fate = RecordTakeFate::kTaken;
};

enum class TakeRefusal {
  kNone,
  kNoPreRunRecord,   // a name the pre-run copy holds no record of
  kNameTaken,        // `as` names a record the file holds
  kNameDoesNotFit,   // `as` is empty, longer than the name field or holds a NUL
};

struct TakePlan {
  TakeRefusal refused = TakeRefusal::kNone;
  std::string refusedName;  // the name refused
  std::vector<RecordTake> records;  // one for each name, duplicates once
  std::string bytes;                // the file's new bytes, when a record is taken
  bool changes() const { return !bytes.empty(); }
};

// `now` reads whole; `asLeft` is null when the file as the run left it
// cannot be had. Names are matched as the merges match them (RecordNamed),
// the first record of a name standing for it.
TakePlan PlanTake(const RecordFileFormat& format, const std::vector<std::string>& before, const RecordsRead* asLeft,
                  const RecordsRead& now, const std::vector<std::string>& names, const std::string* as);
