// Guarded replacement of a user's file by a newly shipped one.
//
// The shipped (staged) file S replaces the user's file T when T is missing,
// or when S is strictly newer and differs; a T that is replaced is first
// copied to its backup B, and is not replaced when that backup cannot be
// taken. S is removed once it is dealt with: installed, or not needed (T
// identical or not older). When something on the user's side stops it, it
// waits, staged, for the next run (see guarded_install.h).
#pragma once

#include <string>

#include "fileio/staging.h"
#include "record/outcome.h"
#include "journal/user_files.h"

// S: the staging folder, name, ".fil"; T: dir name ".fil"; B: dir name
// ".BAK". `dir` is used exactly as passed. The user's file is made normal
// only to be replaced.
InstallReport ReplaceIfNewer(UserFiles& files, const Staging& staging, const std::string& stagingDir, const std::string& name, const std::string& dir);

// B: T less its last four characters, then ".bak". The user's file is made
// normal first, whatever is decided.
InstallReport ReplaceListFileIfNewer(UserFiles& files, const Staging& staging, const std::string& stagedPath, const std::string& targetPath);
