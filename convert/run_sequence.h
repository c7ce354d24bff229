// The fixed sequence of the install steps.
#pragma once

#include <string>
#include <vector>

#include "convert/run_record.h"
#include "deploy/list_folders.h"
#include "fileio/staging.h"
#include "journal/user_files.h"
#include "settings/install_context.h"

// One step of the run: its name and what it does. Each step installs what it
// can and says what became of each shipped file; the clean-up of the
// database staging folder is handed the names the steps take from it, the
// only files it removes, and those of the shipped files that wait, which it
// keeps for the next run.
//
// A step changes the user's files through `files` and the staged files
// through `staging` (keeping those it takes away through `files`), and nothing else (each row's function takes only the
// doors it uses).
struct InstallStep {
  const char* name;
  // null for the clean-up
  InstallReport (*install)(const InstallContext& context, UserFiles& files, const Staging& staging);
  InstallReport (*cleanUp)(const InstallContext& context, UserFiles& files, const Staging& staging,
                           const StagedNames& names);
};

// The steps in their order: the removal of a killed earlier run's temporary
// files, then the eight install steps.
extern const InstallStep kInstallSteps[9];

// The staged files' names the clean-up keeps: each waiting file, with the
// files that wait with it.
std::vector<std::string> NamesToKeep(const std::vector<std::string>& waiting);

// Runs every step in its order, each to its end, and gives what each did.
// A step that runs out of memory stops the run there (outOfMemoryIn).
RunRecord RunInstallSteps(const InstallContext& context, UserFiles& files);
