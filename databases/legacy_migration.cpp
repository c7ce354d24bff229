#include "databases/legacy_migration.h"

#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "fileservices/guarded_install.h"
#include "fileservices/path_rules.h"

Outcomes MigrateLegacyDatabase(const std::string& legacy, const std::string& targetPath, const std::string& backup) {
  Outcomes out;
  if (legacy.empty()) return out;
  // The target is rebuilt beside itself and renamed into place, never
  // extended in place; its backup is taken first.
  GuardedInstall install({"", targetPath, backup}, out);
  if (!PathFits(legacy)) {
    install.Skip(Trouble{legacy, Reason::kPathTooLong, legacy, FileError{}});
    return out;
  }
  if (!install.PathsFit()) return out;

  // Both files are read and checked whole before anything changes: the
  // target here, the legacy database while the migrated target is built.
  if (!SourceReadable(install, legacy)) return out;
  NameTable targetNames;
  ShapeDatabaseInfo target;
  Trouble trouble;
  if (!ScanShapeDatabase(targetPath, &targetNames, &target, &trouble)) {
    if (!trouble.missing()) install.Skip(trouble);  // no target, nothing to migrate
    return out;
  }

  // Legacy records keep every value, the version slot included.
  CarryOver carry;
  carry.known = {&targetNames};
  // The backup clears the target's read-only flag before it copies it, as
  // an installed copy would have none: the backup of a read-only shipped
  // file is a normal file.
  install.BuildAndCommit([&](ReplacementFile& migrated, BuildReport& report) {
    return BuildExtendedDatabase(targetPath, target.recordCount, legacy, carry, &migrated, &report);
  });
  for (FileOutcome& o : out) {
    if (o.event == Event::kMerged) o.other = legacy;
  }
  return out;
}
