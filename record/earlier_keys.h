// The keys earlier versions wrote that this one writes otherwise: their logs
// stay on users' machines, and are read in today's keys.
//
// `detail=` held a path (a path too long), a name relative to the line's
// folder (an entry whose name has a `\` in it, reason=invalid_name) or
// prose. It is read as `detail_path=`, always absolute (the name joined to
// its folder, `shipped=` or `other=`), or as `note=`.
#pragma once

#include <string>

#include "fileio/log_value.h"

// Rewrites a line's earlier keys in place, in today's keys.
void ReadEarlierKeys(LogFields* fields);

// True for an absolute path as the log writes one: a drive and `\`, `\\`,
// or `/`.
bool IsLoggedAbsolutePath(const std::string& value);
