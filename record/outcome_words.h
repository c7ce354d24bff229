// The log's words for what a step reports: one table for each of its
// enums, which the log's lines, its end line's totals and the run's record
// all take their words from. The words the restore tool reads back (an
// event, a fate, a result) are record/words.h's, which these tables give.
#pragma once

#include "record/outcome.h"

// "installed", "replaced", "merged", "kept", "backed_up", "removed",
// "created", "made_normal", "waits", "left", "skipped".
const char* EventWord(Event event);

// Every event, in the order the end line totals them.
extern const Event kEventsInTotals[11];

// A reason in the log's words ("" for none): "identical", "not_newer", ...
const char* ReasonWord(Reason reason);

// A shipped file's fate in the log's words: "installed", "merged",
// "not_needed", "waits", "goes" ("nothing_staged").
const char* FateWord(Fate fate);

// A merge's counts with their words, in the order its lines give them:
// shipped_records, carried, superseded, differing, dropped.
struct MergeCountKey {
  const char* key;
  std::int64_t MergeCounts::*count;
};
extern const MergeCountKey kMergeCountKeys[5];
