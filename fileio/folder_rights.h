// Who may write a folder the programs trust, as OpenSSH's StrictModes and
// sudo ask it of what they trust: no one but the administrators (root) and
// the owner of the installation's program folder.
#pragma once

#include <string>

#include "fileio/file_error.h"

// Who besides the administrators (root) and the owner of the folder
// `ownerOf` may write in the folder `folder` (plat::GetFolderOtherWriters):
// their names, ", " between two, in `others`; "" when no one else may.
// False, with `error`, when it cannot be told.
bool OtherWritersOf(const std::string& folder, const std::string& ownerOf, std::string* others, FileError* error);
