// The names of the backups a run writes beside a user's file it replaces,
// for the run that writes them and for the tools that look for them.
#pragma once

#include <string>

// The backup names: the path with its last three characters replaced by
// "BAK" (merged databases and libraries, the migration); with its last four
// replaced by ".bak" (list files) or by "_Backup.fil" (an old "aiscdb32.fil"
// merged with the reference database). A database installed whole takes
// its folder, name and ".BAK", which the caller builds.
std::string BakPath(const std::string& path);
std::string ListBackupPath(const std::string& target);
std::string ReferenceBackupPath(const std::string& target);
