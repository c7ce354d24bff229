// Guarded replacement of a user's file by a newly shipped one.
//
// The shipped (staged) file S replaces the user's file T when T is missing,
// or when S is strictly newer and differs. A T that is replaced is first
// copied to its backup B; when that backup cannot be taken, T is not
// replaced. S is deleted afterwards in every case but these two, where it
// stays for the clean-up step: S is missing, or its time cannot be read.
// When T's time cannot be read for another reason than a missing file (a
// missing folder on the way, access denied), nothing is replaced.
#pragma once

#include <string>

// S: the staging folder, name, ".fil"; T: dir name ".fil"; B: dir name
// ".BAK". `dir` is used exactly as passed.
void ReplaceIfNewer(const std::string& stagingDir, const std::string& name, const std::string& dir);

// B: T less its last four characters, then ".bak".
void ReplaceListFileIfNewer(const std::string& stagedPath, const std::string& targetPath);

// The shared rule over the three paths.
void ReplaceWithBackup(const std::string& staged, const std::string& target, const std::string& backup);
