/*
 * Runs the install steps one after another from a fixed table and collects their outcomes and
 * fates in a RunRecord. The shipped files that each step reports as waiting build up in one list,
 * which the clean-up step turns into the names it must leave in the staging folder. Running out of
 * memory ends the loop, and the steps recorded so far are returned.
 */
#include "convert/run_sequence.h"

#include <new>

#include "databases/install_databases.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "deploy/list_folders.h"
#include "deploy/region_defaults.h"
#include "deploy/stale_temp_files.h"
#include "fileio/folder_search.h"
#include "fileio/path_rules.h"

namespace {

// The steps that have no staged file to change.
InstallReport RemoveStaleTempFilesStep(const InstallContext& context, UserFiles& files, const Staging&) {
  return RemoveStaleTempFiles(context, files);
}
InstallReport InstallRegionDefaultsStep(const InstallContext& context, UserFiles& files, const Staging&) {
  return InstallRegionDefaults(context, files);
}

}  // namespace

// Each row sets one of the two functions: RunInstallSteps calls `cleanUp` untested when `install`
// is null. RemoveStagingFolder must stay below the steps that take files from the database staging
// folder, because it keeps only files reported as waiting before it.
const InstallStep kInstallSteps[9] = {
    {"RemoveStaleTempFiles", RemoveStaleTempFilesStep, nullptr},
    {"InstallDatabases", InstallDatabases, nullptr},
    {"MergeMovingLoadLibrary", MergeMovingLoadLibrary, nullptr},
    {"MergeSpectraLibrary", MergeSpectraLibrary, nullptr},
    {"InstallWoodDatabases", InstallWoodDatabases, nullptr},
    {"RemoveStagingFolder", nullptr, RemoveStagingFolder},
    {"InstallRedesignLists", InstallRedesignLists, nullptr},
    {"InstallLoadCombinationLists", InstallLoadCombinationLists, nullptr},
    {"InstallRegionDefaults", InstallRegionDefaultsStep, nullptr},
};

// Takes paths and gives bare names, the form StagedCompanions compares: a waiting "aiscdb32.fil"
// also keeps the shape reference database.
std::vector<std::string> NamesToKeep(const std::vector<std::string>& waiting) {
  std::vector<std::string> keep;
  for (const std::string& staged : waiting) {
    keep.push_back(NamePart(staged));
    for (const std::string& companion : StagedCompanions(NamePart(staged))) keep.push_back(companion);
  }
  return keep;
}

namespace {

// The names in the database staging folder that have a twin in other letter
// case as the run begins.
std::vector<std::string> CaseTwins(const std::string& stagingDir) {
  FolderSearch search(stagingDir + "*", "*");
  std::vector<std::string> twins;
  for (const FolderSearch::PassedOver& entry : search.passedOver())
    if (entry.why == FolderSearch::Unlike::kCaseDuplicate) twins.push_back(entry.name);
  return twins;
}

}  // namespace

RunRecord RunInstallSteps(const InstallContext& context, UserFiles& files) {
  Staging staging = StagingOf(context);
  RunRecord record;
  std::vector<std::string> waiting;
  // Listed before the first step, since the steps take staged files away and a twin might no
  // longer show afterwards.
  const std::vector<std::string> twins = CaseTwins(context.stagingDir());
  for (const InstallStep& step : kInstallSteps) {
    InstallReport report;
    try {
      report = step.install ? step.install(context, files, staging)
                            : step.cleanUp(context, files, staging, StagedNames{StagedDatabaseNames(), NamesToKeep(waiting), twins});
    } catch (const std::bad_alloc&) {
      // What the step changed is in the journal; the shipped files of the
      // steps not done stay staged for the next run.
      record.outOfMemoryIn = step.name;
      return record;
    }
    // Read before the next line moves the fates out of the report.
    for (const std::string& staged : report.Waiting()) waiting.push_back(staged);
    record.steps.push_back({step.name, std::move(report.outcomes), std::move(report.fates)});
  }
  return record;
}
