/*
 * Scans outcomes in order, stopping at the first that counts; empty gives 0.
 */
#include "tests/support/test_run.h"

int MergeResult(const Outcomes& outcomes) {
  for (const FileOutcome& o : outcomes) {
    if (o.event == Event::kInstalled || o.event == Event::kMerged || o.event == Event::kKept) return 1;
  }
  return 0;
}
