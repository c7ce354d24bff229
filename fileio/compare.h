// The byte-wise comparison that the install steps share.
#pragma once

#include <string>

enum class Comparison {
  kIdentical,   // the same length and the same bytes
  kDifferent,   // they differ in a byte or in length
  kUnreadable,  // either cannot be opened, or a read or a close fails
};

// Compares two files byte by byte. No file stays open on any path.
Comparison FilesIdentical(const std::string& pathA, const std::string& pathB);
