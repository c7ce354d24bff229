#include "app/run_sequence.h"

#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"

const InstallStep kInstallSteps[9] = {
    {"RemoveStaleTempFiles", [](const InstallContext& run) { RemoveStaleTempFiles(run); }},
    {"InstallDatabases", [](const InstallContext& run) { InstallDatabases(run); }},
    {"MergeMovingLoadLibrary", [](const InstallContext& run) { MergeMovingLoadLibrary(run); }},
    {"MergeSpectraLibrary", [](const InstallContext& run) { MergeSpectraLibrary(run); }},
    {"InstallWoodDatabases", [](const InstallContext& run) { InstallWoodDatabases(run); }},
    {"RemoveStagingFolder", [](const InstallContext& run) { RemoveStagingFolder(run); }},
    {"InstallRedesignLists", [](const InstallContext& run) { InstallRedesignLists(run); }},
    {"InstallLoadCombinationLists", [](const InstallContext& run) { InstallLoadCombinationLists(run); }},
    {"InstallRegionDefaults", [](const InstallContext& run) { InstallRegionDefaults(run); }},
};

void RunInstallSteps(const InstallContext& run) {
  for (const InstallStep& step : kInstallSteps) step.run(run);
}
