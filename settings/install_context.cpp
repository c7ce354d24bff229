/*
 * Fills a context from the program folder alone: with no stored folders, the wood and list folders
 * fall back to it and the library paths are bare names.
 */
#include "settings/install_context.h"


InstallContext ContextFor(const std::string& programDir, std::int32_t regionIndex, std::int32_t resetRegionDefaults) {
  InstallContext context;
  // Assigns the base part only; staleTempFiles stays empty.
  static_cast<SettingsFields&>(context) = DeriveSettingsFields(StoredFolders{}, programDir);
  context.programDir = programDir;
  context.regionIndex = regionIndex;
  context.resetRegionDefaults = resetRegionDefaults;
  return context;
}

Staging StagingOf(const InstallContext& context) {
  return Staging(StagingFoldersOf(context.programDir), OwnFoldersOf(context.programDir));
}
