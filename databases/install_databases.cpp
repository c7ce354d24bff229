#include "databases/install_databases.h"

#include <string>

#include "install/error_reason.h"
#include "databases/legacy_migration.h"
#include "databases/moving_load_merge.h"
#include "databases/response_spectra_merge.h"
#include "databases/shape_merge.h"
#include "fileio/file_ops.h"
#include "install/guarded_install.h"
#include "install/replace.h"
#include "platform/case_fold.h"
#include "settings/install_context.h"
#include "settings/run_folders_of.h"

namespace {

const char* const kMergedAfterMigration[] = {
    "canada32.fil", "british32.fil", "euro32.fil",    "chilean32.fil", "indian32.fil",  "aussie32.fil",
    "japan32.fil",  "china32.fil",   "german32.fil", "mexican32.fil", "ADMdbUS32.fil", "ADMdbCAN32.fil",
};

// Installed whole, each as the name followed by ".fil".
const char* const kInstalledWhole[] = {"aisidb32", "DaleIncorDB32", "DietrichDB32", "MarinoWareDB32", "SSMAdb32"};
// The wood databases, installed whole into the wood folder.
const char* const kWoodDatabases[] = {"wood32", "glulam32"};

InstallReport Merge(const InstallContext& context, UserFiles& files, const Staging& staging, const std::string& fileName) {
  return MergeShapeDatabase(context, files, staging, context.stagingDir() + fileName, fileName);
}

// "aiscdb32.fil", and the migration of the legacy database into it.
//
// The migration runs only for a user who has no "aiscdb32.fil" before its
// merge, which copies the shipped one into place. The legacy records go into
// the shipped file first, and the backup beside the user's path holds the
// shipped file without them: installing and migrating is then one
// replacement, and a run stopped half-way does the same again next time
// (after the install the user has the file, and no migration would run).
InstallReport InstallAiscWithMigration(const InstallContext& context, UserFiles& files, const Staging& staging) {
  const std::string userAisc = UserShapeDatabasePath(context, kReferencedDatabaseName);
  const std::string stagedAisc = context.stagingDir() + kReferencedDatabaseName;
  InstallReport report;
  // Installed without its legacy records, the file would never get them:
  // the next run would find the user with it. It waits for a run that can
  // tell whether the user has the file, and that can migrate.
  const auto holdBack = [&](Reason cause, const FileError& error, const char* why) {
    HoldBack({stagedAisc, userAisc, BakPath(userAisc)}, cause, error, why, report);
  };
  // A user's folder that is a staging folder or the runs folder is none:
  // the merge makes the shipped file wait, with nothing migrated.
  if (staging.Reserves(userAisc)) {
    report.Add(Merge(context, files, staging, kReferencedDatabaseName));
    return report;
  }
  FileError error;
  const Presence userHas = Probe(userAisc, &error);
  const Presence shipped = userHas == Presence::kMissing ? Probe(stagedAisc, &error) : Presence::kMissing;
  if (userHas != Presence::kMissing || shipped != Presence::kFile) {
    if (userHas == Presence::kUnreadable || shipped == Presence::kUnreadable) {
      holdBack(ReasonFor(FailedOperation::kRead, error), error,
               userHas == Presence::kUnreadable ? "whether the user has the file cannot be told"
                                                : "the shipped file cannot be read");
    } else {
      report.Add(Merge(context, files, staging, kReferencedDatabaseName));  // the user has the file, or nothing is staged
    }
    return report;
  }
  Migration migration = MigrateLegacyDatabase(files, staging, context.legacyShapeDbPath, stagedAisc, userAisc, BakPath(userAisc));
  Append(report.outcomes, std::move(migration.outcomes));
  if (migration.result.fate == Fate::kWaits) {
    holdBack(migration.result.cause, migration.error, "the legacy migration could not be done");
    return report;
  }
  InstallReport install = Merge(context, files, staging, kReferencedDatabaseName);
  bool installed = false;
  for (const StagedFate& f : install.fates) installed = installed || f.fate == Fate::kInstalled;
  // The migration's line follows the install's, and only when the file it
  // went into is the user's now.
  std::size_t after = install.outcomes.size();
  for (std::size_t i = 0; i < install.outcomes.size(); ++i) {
    const Event e = install.outcomes[i].event;
    if (install.outcomes[i].path == userAisc && (e == Event::kInstalled || e == Event::kReplaced)) after = i + 1;
  }
  if (installed && migration.result.fate == Fate::kMerged) {
    install.outcomes.insert(install.outcomes.begin() + static_cast<std::ptrdiff_t>(after), std::move(migration.merged));
  }
  report.Add(std::move(install));
  return report;
}

}  // namespace

InstallReport InstallDatabases(const InstallContext& context, UserFiles& files, const Staging& staging) {
  InstallReport report = Merge(context, files, staging, kGeneralDatabaseName);
  report.Add(InstallAiscWithMigration(context, files, staging));
  for (const char* fileName : kMergedAfterMigration) report.Add(Merge(context, files, staging, fileName));
  for (const char* name : kInstalledWhole)
    report.Add(ReplaceIfNewer(files, staging, context.stagingDir(), name,
                              NamePrefixOf(context, RunFolderWord::kShapeDatabasesWhole)));
  return report;
}

InstallReport InstallWoodDatabases(const InstallContext& context, UserFiles& files, const Staging& staging) {
  InstallReport report;
  const std::string woodFolder = NamePrefixOf(context, RunFolderWord::kWoodDatabases);
  for (const char* name : kWoodDatabases) report.Add(ReplaceIfNewer(files, staging, context.stagingDir(), name, woodFolder));
  return report;
}

std::vector<std::string> StagedDatabaseNames() {
  std::vector<std::string> names = {kGeneralDatabaseName, kReferencedDatabaseName, ShapeReferenceDatabaseName(),
                                    MovingLoadLibraryName(), SpectraLibraryName()};
  for (const char* name : kMergedAfterMigration) names.push_back(name);
  for (const char* name : kInstalledWhole) names.push_back(std::string(name) + ".fil");
  for (const char* name : kWoodDatabases) names.push_back(std::string(name) + ".fil");
  return names;
}

std::vector<std::string> StagedCompanions(const std::string& stagedName) {
  if (plat::FoldCase(stagedName) == kReferencedDatabaseName) return {ShapeReferenceDatabaseName()};
  return {};
}
