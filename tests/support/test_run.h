// The run a test hands to the code under test: the test lays out its
// folders, sets the fields it needs, and passes Context() to the step.
#pragma once

#include "fileservices/outcome.h"
#include "settings/install_context.h"
#include "settings/region_table.h"

InstallContext& Context();

// What a merge's outcomes say, as a number: 1 when the shipped file was
// installed, merged or found identical, else 0.
int MergeResult(const Outcomes& outcomes);
inline int MergeResult(const InstallReport& report) { return MergeResult(report.outcomes); }
