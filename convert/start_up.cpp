/*
 * Settles the folders and settings a run works with, or gives nothing when the steps must not run.
 * The folders reach the journal through a callback handed to the settings read.
 */
#include "convert/start_up.h"

#include "convert/run_log.h"
#include "journal/run_journal.h"
#include "settings/run_folders_of.h"


std::optional<InstallContext> StartUp(const CommandArguments& arguments, const std::string& programDir,
                                      RunJournal& journal, UserFiles& files, SettingsReport* settings) {
  if (programDir.empty()) return std::nullopt;
  InstallContext context = ContextFor(programDir, arguments.regionIndex, arguments.resetRegionDefaults);
  // The run's journal records the folders the run uses before its first
  // change, the settings file's own included.
  const auto recordFolders = [&context, &journal](const SettingsFields& fields) {
    // Works on a copy, so `context` stays unchanged until the read has succeeded.
    InstallContext resolved = context;
    static_cast<SettingsFields&>(resolved) = fields;
    journal.SetRunFolders(RunFolders(resolved));
  };
  const std::optional<SettingsFields> fields = ReadProgramSettings(
      files, programDir, arguments.regionIndex, arguments.resetRegionDefaults, settings, recordFolders);
  if (!fields) return std::nullopt;
  // Called again so that the journal has the final fields whether or not the read used the
  // callback.
  recordFolders(*fields);
  static_cast<SettingsFields&>(context) = *fields;
  return context;
}
