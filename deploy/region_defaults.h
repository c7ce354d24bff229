// Step 8: the default files ("*_2d*.def") of the chosen region, shipped in
// programDir "kelm__region_defaults\" followed by the region's name, copied
// into the program directory.
#pragma once

#include <set>
#include <string>

#include "fileio/file_ops.h"
#include "record/outcome.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// Keep mode (resetRegionDefaults 0): copies each shipped default file that
// the program directory lacks. Reset mode (any other value): deletes every
// default file of the program directory, then copies the region's set over.
// A region index outside the region table does nothing at all. Gives
// what it did.
InstallReport InstallRegionDefaults(const InstallContext& context, UserFiles& files);

// Deletes every default file directly in `programDir`, read-only ones
// included.
InstallReport DeleteInstalledDefaults(UserFiles& files, const std::string& programDir,
                                      const std::set<std::string>& asShipped = std::set<std::string>());

// Copies the region's default files into the program directory;
// kKeepExisting keeps a file the program directory already holds (the
// user's own settings), kReplace replaces it. Nothing happens when the
// region folder is missing.
InstallReport CopyRegionDefaults(const InstallContext& context, UserFiles& files, CopyMode mode,
                                 const std::set<std::string>& asShipped = std::set<std::string>());

// The user's default files (their names, letters folded) that are already
// as the region's set ships them: the same bytes and last-write time, and
// neither read-only. A reset leaves them as they are (kept, identical)
// rather than removing and copying them again, which would change nothing
// yet fill the run's journal.
std::set<std::string> DefaultsAsShipped(const InstallContext& context);
