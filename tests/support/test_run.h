// What a step's outcomes say, for the cases and tools that want one number
// from a merge. Each test builds the InstallContext it hands to the step.
#pragma once

#include "record/outcome.h"

// What a merge's outcomes say, as a number: 1 when the shipped file was
// installed, merged or found identical, else 0.
int MergeResult(const Outcomes& outcomes);
inline int MergeResult(const InstallReport& report) { return MergeResult(report.outcomes); }
