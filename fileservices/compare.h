// The existence test and the byte-wise comparison that the install steps share.
#pragma once

#include <string>

// 1 if `path` names a file that can be opened for reading, else 0 (missing,
// a folder, locked, no permission): Probe's kFile as an int.
int FileExists(const std::string& path);

// 1 if both files have the same length and bytes; 0 if they differ in a
// byte or in length; -1 if either cannot be opened, a read fails or a close
// fails. No file stays open on any path.
int FilesIdentical(const std::string& pathA, const std::string& pathB);
