// Guarded replacement of a user's file by a newly shipped one.
//
// The shipped (staged) file S replaces the user's file T when T is missing,
// or when S is strictly newer and differs; a T that is replaced is first
// copied to its backup B, and is not replaced when that backup cannot be
// taken. S is removed once it is dealt with: installed, or not needed (T
// identical or not older). It stays when it is missing, when its time or
// T's cannot be read (a missing folder on the way, access denied), or when
// the backup or the copy fails, so that a later run can do the job.
#pragma once

#include <string>

#include "fileservices/outcome.h"

// S: the staging folder, name, ".fil"; T: dir name ".fil"; B: dir name
// ".BAK". `dir` is used exactly as passed. Gives what it did.
Outcomes ReplaceIfNewer(const std::string& stagingDir, const std::string& name, const std::string& dir);

// B: T less its last four characters, then ".bak". Gives what it did.
Outcomes ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath);

// The shared rule over the three paths.
Outcomes ReplaceWithBackup(const std::string& staged, const std::string& target, const std::string& backup);
