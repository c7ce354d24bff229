#include "databases/legacy_migration.h"

#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "databases/shape_merge.h"
#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/guarded_install.h"
#include "fileservices/file_stream.h"
#include "fileservices/path_rules.h"

Outcomes MigrateLegacyDatabase(const std::string& legacy, const std::string& targetPath, const std::string& backup) {
  Outcomes out;
  if (legacy.empty()) return out;
  // The target is rebuilt beside itself and renamed into place, never
  // extended in place; its backup is taken first.
  GuardedInstall install({"", targetPath, backup}, out);
  if (!PathFits(legacy)) {
    install.Skip(Trouble{legacy, Reason::kPathTooLong, legacy, 0});
    return out;
  }
  if (!install.PathsFit()) return out;

  // Both files are read and checked whole before anything changes: the
  // target here, the legacy database while the migrated target is built.
  std::uint32_t error = 0;
  switch (Probe(legacy, &error)) {
    case Presence::kMissing:
      return out;  // nothing to migrate
    case Presence::kFolder:
      install.Skip(Trouble{legacy, Reason::kUnreadable, "a folder", 0});
      return out;
    case Presence::kUnreadable:
      install.Skip(Trouble{legacy, Reason::kUnreadable, "", error});
      return out;
    case Presence::kFile:
      break;
  }
  NameTable targetNames;
  ShapeDatabaseInfo target;
  Trouble trouble;
  if (!ScanShapeDatabase(targetPath, &targetNames, &target, &trouble)) {
    if (trouble.error != 2 && trouble.error != 3) install.Skip(trouble);
    return out;
  }

  // Legacy records keep every value, the version slot included.
  CarryOver carry;
  carry.known = {&targetNames};
  if (!install.BeginBuild()) return out;
  BuildReport report;
  if (!BuildExtendedDatabase(targetPath, target.recordCount, legacy, carry, &install.built(), &report)) {
    install.built().Abandon();
    install.Skip(report.trouble);
    return out;
  }
  // The backup clears the target's read-only flag before it copies it, as
  // an installed copy would have none: the backup of a read-only shipped
  // file is a normal file.
  install.CommitBuilt(Event::kMerged, report.counts, std::move(report.carriedNames));
  for (FileOutcome& o : out) {
    if (o.event == Event::kMerged) o.other = legacy;
  }
  return out;
}
