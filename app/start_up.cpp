#include "app/start_up.h"

#include "app/command_line.h"

std::optional<InstallContext> StartUp(const std::vector<std::string>& args, const std::string& programDir,
                                      SettingsReport* settings) {
  if (programDir.empty()) return std::nullopt;
  const CommandArguments arguments = ParseCommandLine(args);
  InstallContext run = ContextFor(programDir, arguments.regionIndex, arguments.resetRegionDefaults);
  const std::optional<SettingsFields> fields =
      ReadProgramSettings(programDir, arguments.regionIndex, arguments.resetRegionDefaults, settings);
  if (!fields) return std::nullopt;
  static_cast<SettingsFields&>(run) = *fields;
  return run;
}
