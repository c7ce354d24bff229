/*
 * Builds the run's context from the program folder, the arguments and the settings; gives nothing
 * when the folder is empty or the settings yield no fields.
 */
#include "app/start_up.h"


std::optional<InstallContext> StartUp(const CommandArguments& arguments, const std::string& programDir,
                                      SettingsReport* settings) {
  if (programDir.empty()) return std::nullopt;
  InstallContext run = ContextFor(programDir, arguments.regionIndex, arguments.resetRegionDefaults);
  const std::optional<SettingsFields> fields =
      ReadProgramSettings(programDir, arguments.regionIndex, arguments.resetRegionDefaults, settings);
  if (!fields) return std::nullopt;
  // Replaces only the settings part; the rest stays as ContextFor set it.
  static_cast<SettingsFields&>(run) = *fields;
  return run;
}
