// kelmdbrestore take: chosen records of a shape database or library put
// back as they were before a run, into the file as it is now.
#pragma once

#include "restoretool/tool_arguments.h"

// kelmdbrestore take RUN PATH NAME... [--as NEWNAME] [--dry-run]: a run of
// its own (run folder, journal, backup, log block), so that a restore puts
// it back. 0 when every record named was taken, 1 when one was left as it
// is (changed since the run), 2 when there is nothing to take (no such run,
// the run did not change PATH or keeps no copy of it, every record holds its
// values from before), 3 when it failed or another program is at work
// (nothing changed), 64 when the command asks what cannot be done (a name
// without a record before the run, a NEWNAME the file holds or its name
// field cannot).
int TakeCommand(const ToolArguments& arguments, const ToolOutput& out);
