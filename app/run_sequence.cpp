#include "app/run_sequence.h"

#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"

void RunInstallSteps() {
  InstallDatabases();
  MergeMovingLoadLibrary();
  MergeSpectraLibrary();
  InstallWoodDatabases();
  RemoveStagingFolder();
  InstallRedesignLists();
  InstallLoadCombinationLists();
  InstallRegionDefaults();
}
