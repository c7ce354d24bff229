// The byte-wise comparison that the install steps share.
#pragma once

#include <string>

#include "fileio/file_error.h"

enum class Comparison {
  kIdentical,   // the same length and the same bytes
  kDifferent,   // they differ in a byte or in length
  kUnreadable,  // either cannot be opened, or a read or a close fails
};

// Compares two files byte by byte. No file stays open on any path.
Comparison FilesIdentical(const std::string& pathA, const std::string& pathB);
// The same, and when unreadable, the error of the file that could not be
// opened, read or closed in `error`.
Comparison FilesIdentical(const std::string& pathA, const std::string& pathB, FileError* error);
