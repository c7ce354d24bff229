// kelmdbrestore diff: what a run did to each record of a shape database or
// library, with each changed field's value before and after.
#pragma once

#include "restoretool/tool_arguments.h"

// kelmdbrestore diff RUN PATH [NAME...] [--json]: 0 when shown, 1 when the
// records cannot be compared (the copy or the file as the run left it
// cannot be had: it says which), 2 when there is no such run or it did not
// change PATH.
int DiffCommand(const ToolArguments& arguments, const ToolOutput& out);
