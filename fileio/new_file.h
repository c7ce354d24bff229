// A file written whole under a name nothing has: for a file the user asks
// for beside his own (a salvaged database), never one of his files.
#pragma once

#include <string>

#include "fileio/file_error.h"

// Writes `bytes` to the new file `path` crash-safe: complete and flushed
// under a temporary name in its folder, then given its name only when
// nothing has it (never over a file, a folder or a link there). False, with
// `error` (ErrorKind::kExists when something has the name) and nothing left
// behind, when it cannot.
bool WriteNewFile(const std::string& path, const std::string& bytes, FileError* error);
