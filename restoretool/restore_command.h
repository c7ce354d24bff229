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

#include "restore/get_place.h"
#include "restoretool/tool_arguments.h"

int RestoreCommand(const ToolArguments& arguments, const ToolOutput& out);

// kelmdbrestore get RUN PATH [--to FILE]: writes the bytes PATH had before
// run RUN, from the run folder's pre-run copy, checked by hash, to FILE, by
// default beside PATH as "<name>.before-run-N<ext>". Never overwrites a
// file. Only for a PATH inside the run's folders; beside it only while its
// folder is the run's; FILE never in the runs folder or a staging folder,
// nor reached through a link (restore/get_place.h). 0 written, 2 the run
// kept no such bytes, 3 not written (the copy no longer holds them, a
// write failed, FILE is there, or refused), 64 bad usage.
int GetCommand(const ToolArguments& arguments, const ToolOutput& out);

// The command that hands back the bytes `path` had before `run` (a run
// folder's name or number): "kelmdbrestore get N PATH", the path quoted for
// the platform's shell (shell_quote.h). "" when it cannot be quoted so that
// the shell takes it as it is: no command is offered then.
std::string GetCommandText(const std::string& run, const std::string& path);

// The command `get` would act on for `path` in `run`, as GetPlaceOf says
// where it may write: "" for none; GetCommandText beside the path; else
// with "--to <name>.before-run-N<ext>", a file of that name in the current
// folder, the path's own folder being no longer the run's.
std::string GetOfferText(const std::string& run, const std::string& path, GetPlace place);
