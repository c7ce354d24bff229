// The record of one run: what start-up found and what each step did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/outcome.h"

struct StepRecord {
  std::string name;   // the step, as the run sequence names it
  Outcomes outcomes;  // in the order the step produced them
  std::vector<StagedFate> fates;  // the shipped files it dealt with
};

struct RunRecord {
  std::vector<StepRecord> steps;
  // The step that ran out of memory: it was stopped where it was, and the
  // steps after it were not done ("" when none did).
  std::string outOfMemoryIn;
};
