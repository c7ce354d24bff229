#include "app/run_sequence.h"

#include "app/install_context.h"
#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"

void RunInstallSteps() {
  // Without its own folder the utility would work on whatever folder it was
  // started in: it does nothing instead.
  if (Context().programDir.empty()) return;
  RemoveStaleTempFiles();
  InstallDatabases();
  MergeMovingLoadLibrary();
  MergeSpectraLibrary();
  InstallWoodDatabases();
  RemoveStagingFolder();
  InstallRedesignLists();
  InstallLoadCombinationLists();
  InstallRegionDefaults();
}
