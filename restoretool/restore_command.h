// kelmdbrestore restore [RUN]: restores one run, the newest not yet
// restored (RUN, when given, must be that one), holding the runs' lock.
// Says what became of each entry, a line each, then the result, and
// appends the same as a block to the program folder's log.
//
// With --dry-run it decides and says the same, and changes nothing: no
// file, no restore journal, no lock, no log block. The exit code is the one
// the restore would give (unless another program is at work meanwhile).
#pragma once

#include <string>

#include "restoretool/restore_tool.h"

int RestoreCommand(const ToolArguments& arguments, const ToolOutput& out);

// kelmdbrestore get RUN PATH [--to FILE]: writes the bytes PATH had before
// run RUN, from the run folder's pre-run copy, checked by hash, to FILE, by
// default beside PATH as "<name>.before-run-N<ext>". Never overwrites a
// file. 0 written, 2 the run kept no such bytes, 3 the copy no longer holds
// them or a write failed (or FILE is there: nothing is written), 64 bad
// usage.
int GetCommand(const ToolArguments& arguments, const ToolOutput& out);

// The command that hands back the bytes `path` had before `run` (a run
// folder's name or number): "kelmdbrestore get N PATH", the path quoted for
// the platform's shell (shell_quote.h). "" when it cannot be quoted so that
// the shell takes it as it is: no command is offered then.
std::string GetCommandText(const std::string& run, const std::string& path);
