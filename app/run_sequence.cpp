/*
 * Runs the nine steps in table order and collects their outcomes in one record. Each step is
 * handed the record as it stands, which holds only the steps before it; the staging clean-up alone
 * uses it, to learn which staged files must survive.
 */
#include "app/run_sequence.h"

#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"
#include "fileservices/guarded_install.h"
#include "fileservices/path_rules.h"

namespace {

// The staged files that an earlier step could not install because an
// operation failed stay for the next run; everything else goes.
Outcomes RemoveStagingFolderKeepingWhatWaits(const InstallContext& run, const RunRecord& before) {
  // Stays empty when nothing waits. Outcomes are matched by file name alone, without the folder,
  // and a waiting file keeps its companions too.
  std::vector<std::string> keep;
  for (const StepRecord& step : before.steps) {
    for (const FileOutcome& o : step.outcomes) {
      if (!LeftForNextRun(o)) continue;
      keep.push_back(NamePart(o.other));
      for (const std::string& companion : StagedCompanions(NamePart(o.other))) keep.push_back(companion);
    }
  }
  return RemoveStagingFolder(run, keep);
}

}  // namespace

// The order matters: the clean-up sees only outcomes already recorded, so a step that installs
// from the staging folder has to stand before it.
const InstallStep kInstallSteps[9] = {
    {"RemoveStaleTempFiles", [](const InstallContext& run, const RunRecord&) { return RemoveStaleTempFiles(run); }},
    {"InstallDatabases", [](const InstallContext& run, const RunRecord&) { return InstallDatabases(run); }},
    {"MergeMovingLoadLibrary", [](const InstallContext& run, const RunRecord&) { return MergeMovingLoadLibrary(run); }},
    {"MergeSpectraLibrary", [](const InstallContext& run, const RunRecord&) { return MergeSpectraLibrary(run); }},
    {"InstallWoodDatabases", [](const InstallContext& run, const RunRecord&) { return InstallWoodDatabases(run); }},
    {"RemoveStagingFolder", RemoveStagingFolderKeepingWhatWaits},
    {"InstallRedesignLists", [](const InstallContext& run, const RunRecord&) { return InstallRedesignLists(run); }},
    {"InstallLoadCombinationLists", [](const InstallContext& run, const RunRecord&) { return InstallLoadCombinationLists(run); }},
    {"InstallRegionDefaults", [](const InstallContext& run, const RunRecord&) { return InstallRegionDefaults(run); }},
};

RunRecord RunInstallSteps(const InstallContext& run) {
  RunRecord record;
  for (const InstallStep& step : kInstallSteps) {
    Outcomes outcomes = step.run(run, record);
    // Added only after the step has returned, so a step never finds itself in the record.
    record.steps.push_back({step.name, std::move(outcomes)});
  }
  return record;
}
