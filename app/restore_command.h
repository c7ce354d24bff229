// kelmdbrestore restore [RUN]: restores one run, the newest not yet
// restored (RUN, when given, must be that one), holding the runs' lock.
// Says what became of each entry, a line each, then the result, and
// appends the same as a block to the program folder's log.
//
// With --dry-run it decides and says the same, and changes nothing: no
// file, no restore journal, no lock, no log block. The exit code is the one
// the restore would give (unless another program is at work meanwhile).
#pragma once

#include "app/restore_tool.h"

int RestoreCommand(const ToolArguments& arguments, const ToolOutput& out);
