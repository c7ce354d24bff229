// kelmdbrestore history PATH: every version of one file the installation
// still keeps, newest first, each with the command that hands it back: the
// file as it is now, its pre-run copy in each kept run folder (newest run
// first), then the backups a run wrote beside it. It changes nothing.
#pragma once

#include "restoretool/tool_arguments.h"

// 0 when it names a version, 2 when there is none (no file, no kept copy,
// no backup), 3 while another program is at work, 64 bad usage.
int HistoryCommand(const ToolArguments& arguments, const ToolOutput& out);
