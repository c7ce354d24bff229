// Keeping a file's bytes under a second name in a folder of the program's
// own (a run's pre-run copy, what a restore sets aside), before the file is
// replaced or removed.
//
// Only the file layer, the journal and the restore's door
// (restore/restore_files.cpp) see this header: it makes files, which a step
// does through its door (journal/user_files.h).
#pragma once

#include <string>

#include "fileio/file_ops.h"

// Gives the file `from` the new name `to` where the file system allows a
// second name and `from` is not read-only (`fromReadOnly`): it costs
// nothing, and keeps the old bytes as long as every change to `from`
// renames new content over it or deletes it, as the program's changes do.
// Else (a read-only file, whose flag must not be tied to the kept one; a
// volume or file system that takes no links) a copy (CopySafely, an
// existing `to` kept), whose read-only flag is then cleared. A link the
// system refuses is no error: the copy's is.
FileStatus LinkOrCopy(const std::string& from, const std::string& to, bool fromReadOnly);
