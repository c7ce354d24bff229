#include "databases/install_databases.h"

#include <string>

#include "databases/legacy_migration.h"
#include "databases/shape_merge.h"
#include "fileservices/file_ops.h"
#include "fileservices/guarded_install.h"
#include "fileservices/replace.h"
#include "platform/case_fold.h"
#include "settings/install_context.h"

namespace {

const char* const kMergedAfterMigration[] = {
    "canada32.fil", "british32.fil", "euro32.fil",    "chilean32.fil", "indian32.fil",  "aussie32.fil",
    "japan32.fil",  "china32.fil",   "german32.fil", "mexican32.fil", "ADMdbUS32.fil", "ADMdbCAN32.fil",
};

// Installed whole, each as the name followed by ".fil".
const char* const kInstalledWhole[] = {"aisidb32", "DaleIncorDB32", "DietrichDB32", "MarinoWareDB32", "SSMAdb32"};

void Merge(const InstallContext& run, const std::string& fileName, Outcomes& out) {
  Append(out, MergeShapeDatabase(run, run.stagingDir() + fileName, fileName));
}

}  // namespace

Outcomes InstallDatabases(const InstallContext& run) {
  Outcomes out;
  Merge(run, "gen_db32.fil", out);

  // The migration runs only for a user who had no "aiscdb32.fil" before its
  // merge, which copies the shipped one into place. The legacy records go
  // into the shipped file first, and the backup beside the user's path holds
  // the shipped file without them: installing and migrating is then one
  // replacement, and a run stopped half-way does the same again next time
  // (after the install the user has the file, and no migration would run).
  const std::string userAisc = UserShapeDatabasePath(run, "aiscdb32.fil");
  const std::string stagedAisc = run.stagingDir() + "aiscdb32.fil";
  // Whether the user has the file decides the migration: when that cannot
  // be told, the install waits for a run that can.
  FileError error;
  std::string why;
  const Presence userHas = Probe(userAisc, &error);
  if (userHas == Presence::kUnreadable) {
    why = "whether the user has the file cannot be told";
  } else if (userHas == Presence::kMissing) {
    const Outcomes migration = MigrateLegacyDatabase(run.legacyShapeDbPath, stagedAisc, BakPath(userAisc));
    for (const FileOutcome& o : migration) {
      if (FailedOnAnOperation(o)) {
        error = o.error;
        why = "the legacy migration failed";
      }
    }
    Append(out, migration);
  }
  if (why.empty()) {
    Merge(run, "aiscdb32.fil", out);
  } else if (Probe(stagedAisc) != Presence::kMissing) {
    // Installed without its legacy records, the file would never get them:
    // the next run would find the user with it. It waits for that run.
    FileOutcome held;
    held.path = userAisc;
    held.other = stagedAisc;
    held.reason = Reason::kCopyFailed;
    held.detail = why;
    held.error = error;
    out.push_back(std::move(held));
  }

  for (const char* fileName : kMergedAfterMigration) Merge(run, fileName, out);
  for (const char* name : kInstalledWhole) Append(out, ReplaceIfNewer(run.stagingDir(), name, run.shapeDbDir));
  return out;
}

Outcomes InstallWoodDatabases(const InstallContext& run) {
  Outcomes out = ReplaceIfNewer(run.stagingDir(), "wood32", run.woodDbDir);
  Append(out, ReplaceIfNewer(run.stagingDir(), "glulam32", run.woodDbDir));
  return out;
}

std::vector<std::string> StagedCompanions(const std::string& stagedName) {
  std::string folded = stagedName;
  for (char& c : folded) c = plat::FoldCase(c);
  if (folded == "aiscdb32.fil") return {ShapeReferenceDatabaseName()};
  return {};
}
