#include "settings/install_context.h"

#include "journal/run_folder.h"

InstallContext ContextFor(const std::string& programDir, std::int32_t regionIndex, std::int32_t resetRegionDefaults) {
  InstallContext run;
  static_cast<SettingsFields&>(run) = DeriveSettingsFields(StoredFolders{}, programDir);
  run.programDir = programDir;
  run.regionIndex = regionIndex;
  run.resetRegionDefaults = resetRegionDefaults;
  return run;
}

Staging StagingOf(const InstallContext& run) {
  return Staging({run.stagingDir(), run.programDir + kRedesignListStaging,
                  run.programDir + kLoadCombinationListStaging},
                 {run.programDir + kRunFoldersName});
}
