#include "databases/install_databases.h"

#include <string>

#include "app/install_context.h"
#include "databases/legacy_migration.h"
#include "databases/shape_merge.h"
#include "fileservices/compare.h"
#include "fileservices/replace.h"

namespace {

const char* const kMergedAfterMigration[] = {
    "canada32.fil", "british32.fil", "euro32.fil",    "chilean32.fil", "indian32.fil",  "aussie32.fil",
    "japan32.fil",  "china32.fil",   "german32.fil", "mexican32.fil", "ADMdbUS32.fil", "ADMdbCAN32.fil",
};

// Installed whole, each as the name followed by ".fil".
const char* const kInstalledWhole[] = {"aisidb32", "DaleIncorDB32", "DietrichDB32", "MarinoWareDB32", "SSMAdb32"};

void Merge(const std::string& stagingFolder, const std::string& fileName) {
  MergeShapeDatabase(stagingFolder + fileName, fileName);
}

}  // namespace

int InstallDatabases() {
  const std::string stagingFolder = Context().programDir + "temp_databases\\";

  Merge(stagingFolder, "gen_db32.fil");

  // The migration runs only for a user who had no "aiscdb32.fil" before its
  // merge, which copies the shipped one into place. The legacy records go
  // into the shipped file first, and the backup beside the user's path holds
  // the shipped file without them: installing and migrating is then one
  // replacement, and a run stopped half-way does the same again next time
  // (after the install the user has the file, and no migration would run).
  const std::string userAisc = UserShapeDatabasePath("aiscdb32.fil");
  const bool hadAisc = FileExists(userAisc) == 1;
  if (!hadAisc) MigrateLegacyDatabase(stagingFolder + "aiscdb32.fil", BakPath(userAisc));
  Merge(stagingFolder, "aiscdb32.fil");

  for (const char* fileName : kMergedAfterMigration) Merge(stagingFolder, fileName);
  for (const char* name : kInstalledWhole) ReplaceIfNewer(name, Context().shapeDbDir);
  return 1;
}

int InstallWoodDatabases() {
  ReplaceIfNewer("wood32", Context().woodDbDir);
  ReplaceIfNewer("glulam32", Context().woodDbDir);
  return 1;
}
