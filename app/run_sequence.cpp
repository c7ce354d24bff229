#include "app/run_sequence.h"

#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"

const InstallStep kInstallSteps[9] = {
    {"RemoveStaleTempFiles", [](const InstallContext& run) { RemoveStaleTempFiles(run); return Outcomes(); }},
    {"InstallDatabases", [](const InstallContext& run) { InstallDatabases(run); return Outcomes(); }},
    {"MergeMovingLoadLibrary", [](const InstallContext& run) { MergeMovingLoadLibrary(run); return Outcomes(); }},
    {"MergeSpectraLibrary", [](const InstallContext& run) { MergeSpectraLibrary(run); return Outcomes(); }},
    {"InstallWoodDatabases", [](const InstallContext& run) { InstallWoodDatabases(run); return Outcomes(); }},
    {"RemoveStagingFolder", [](const InstallContext& run) { RemoveStagingFolder(run); return Outcomes(); }},
    {"InstallRedesignLists", [](const InstallContext& run) { InstallRedesignLists(run); return Outcomes(); }},
    {"InstallLoadCombinationLists", [](const InstallContext& run) { InstallLoadCombinationLists(run); return Outcomes(); }},
    {"InstallRegionDefaults", [](const InstallContext& run) { InstallRegionDefaults(run); return Outcomes(); }},
};

RunRecord RunInstallSteps(const InstallContext& run) {
  RunRecord record;
  for (const InstallStep& step : kInstallSteps) record.steps.push_back({step.name, step.run(run)});
  return record;
}
