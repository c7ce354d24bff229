// Making a folder's names durable: a file created, renamed or linked in it
// is found under its new name after a power cut.
#pragma once

#include <string>

#include "fileio/file_error.h"

// Flushes the names in `folder` (a trailing separator is allowed) to the
// disk. None when done.
FileError FlushFolderNames(const std::string& folder);
