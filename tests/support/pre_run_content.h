// The promise a restore keeps whatever happens to it: after a restore,
// complete, stopped or refused, every entry's pre-run content is at its
// path or in a file the restore's output names (a `path=` or `to=` of its
// lines, or the pre-run copy its `get=` command hands back). Only bytes the
// run itself produced are ever discarded.
#pragma once

#include <string>
#include <vector>

// Checks every run folder of `programDir` (with its separator) that a
// restore has begun on against what the restores printed, `outputs` (each
// the whole of one restore's printed lines, without stamps, as
// RunRestoreTool hands them out, or lines of the program's log). Gives ""
// when every entry's pre-run content is somewhere named; else a line for
// each that is not. A content the run produced itself (the same path's
// after of an earlier entry) need not be kept, nor that of an entry outside
// the run's folders (which the restore leaves alone).
std::string PreRunContentNotNamed(const std::string& programDir, const std::vector<std::string>& outputs);
