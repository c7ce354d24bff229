// kelmdbrestore restore [RUN]: restores one run, the newest not yet
// restored (RUN, when given, must be that one), holding the runs' lock.
// Says what became of each entry, a line each, then the result, and
// appends the same as a block to the program folder's log.
#pragma once

#include "app/restore_tool.h"

int RestoreCommand(const ToolArguments& arguments, const ToolOutput& out);
