#include "databases/legacy_migration.h"

#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "databases/shape_merge.h"
#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/path_rules.h"

void MigrateLegacyDatabase(const std::string& legacy, const std::string& targetPath, const std::string& backup) {
  if (legacy.empty() || !PathFits(legacy) || !PathFits(targetPath) || !PathFits(backup)) return;

  // Both files are read and checked whole before anything changes: the
  // target here, the legacy database while the migrated target is built.
  if (!FileExists(legacy)) return;
  NameTable targetNames;
  ShapeDatabaseInfo target;
  if (!ScanShapeDatabase(targetPath, &targetNames, &target)) return;

  // The target is rebuilt beside itself and renamed into place, never
  // extended in place. Legacy records keep every value, the version slot
  // included.
  CarryOver carry;
  carry.known = {&targetNames};
  ReplacementFile migrated;
  if (!migrated.Begin(targetPath)) return;
  if (!BuildExtendedDatabase(targetPath, target.recordCount, legacy, carry, &migrated)) return;

  // The target is made normal before its backup is copied from it, as an
  // installed copy would be: the backup of a read-only shipped file is a
  // normal file.
  ClearReadOnly(targetPath);
  ClearReadOnly(backup);
  if (!CopySafely(targetPath, backup, CopyMode::kReplace)) return;
  migrated.Commit();
}
