// Start-up: what the run is, before any step runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "settings/install_context.h"
#include "journal/run_journal.h"
#include "journal/user_files.h"
#include "settings/program_settings.h"

// The run for the command line's two numbers and the program's folder
// (ending in a separator): the folders, then the settings file, which is
// read and filled in on the way (through `files`; the folders the run uses
// are recorded in `journal` before the file changes); `settings`, when given, receives what that
// read did.
//
// No run when the steps must not run: the program's folder is unknown (they
// would work on whatever folder the program was started in), or the
// settings file is there but cannot be read (they would install into the
// default folders instead of the user's).
std::optional<InstallContext> StartUp(const CommandArguments& arguments, const std::string& programDir,
                                      RunJournal& journal, UserFiles& files, SettingsReport* settings = nullptr);
