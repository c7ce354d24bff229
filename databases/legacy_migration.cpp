#include "databases/legacy_migration.h"

#include "install/error_reason.h"
#include "formats/name_table.h"
#include "databases/shape_database.h"
#include "fileio/file_ops.h"
#include "install/guarded_install.h"
#include "fileio/path_rules.h"

namespace {

// `detailPath`: the path too long, else "".
Migration Skipped(const std::string& path, Reason reason, const std::string& detailPath, const FileError& error) {
  Migration m;
  m.result = StagedFate{path, Fate::kGoes, reason};
  FileOutcome o;
  o.event = Event::kSkipped;
  o.path = path;
  o.reason = reason;
  o.detailPath = detailPath;
  o.error = error;
  m.outcomes.push_back(std::move(o));
  return m;
}

}  // namespace

Migration MigrateLegacyDatabase(UserFiles& files, const Staging& staging, const std::string& legacy, const std::string& targetPath, const std::string& userPath,
                                const std::string& backup) {
  Migration none;
  if (legacy.empty()) return none;
  if (!PathFits(legacy)) return Skipped(legacy, Reason::kPathTooLong, legacy, FileError{});
  // Both files are read and checked whole before anything changes: here,
  // and again while the migrated target is built.
  FileError error;
  switch (Probe(legacy, &error)) {
    case Presence::kMissing: return none;
    case Presence::kFolder: return Skipped(legacy, Reason::kIsFolder, "", FileError{});
    case Presence::kUnreadable: {
      // Read by a later run, the records are migrated then.
      Migration m = Skipped(legacy, ReasonFor(FailedOperation::kRead, error), "", error);
      m.result.fate = Fate::kWaits;
      return m;
    }
    case Presence::kFile: break;
  }
  if (!PathFits(targetPath) || !PathFits(backup)) {
    Migration m = Skipped(targetPath, Reason::kPathTooLong, PathFits(targetPath) ? backup : targetPath, FileError{});
    m.result.fate = Fate::kWaits;
    return m;
  }
  NameTable targetNames;
  ShapeDatabaseInfo target;
  Trouble trouble;
  if (!ScanShapeDatabase(targetPath, &targetNames, &target, &trouble)) {
    // No target, nothing to migrate; a malformed one is the shipped file's
    // own trouble, which its install meets. One that a failed read stopped
    // is migrated by a later run.
    if (trouble.missing() || trouble.reason == Reason::kMalformed) return none;
    Migration m;
    m.result = StagedFate{targetPath, Fate::kWaits, trouble.reason};
    m.error = trouble.error;
    return m;
  }

  // Legacy records keep every value, the version slot included. The backup
  // clears the target's read-only flag before it copies it, as an installed
  // copy would have none: the backup of a read-only shipped file is a normal
  // file.
  CarryOver carry;
  carry.known = {&targetNames};
  carry.shipped = &targetNames;
  // The legacy records to carry are counted first, so that the migrated
  // database is written once, its count first. A legacy database that
  // cannot be read through stops the rebuild before anything changes, as
  // its read in the build would.
  std::int32_t carried = 0;
  const bool counted = CountCarried(legacy, carry, &carried, &trouble);
  Migration m;
  Outcomes outcomes;
  m.result = RebuildWithBackup(
      files, staging, targetPath, backup, legacy, userPath,
      [&](ReplacementFile& migrated, BuildReport& report) {
        if (!counted) {
          report.trouble = trouble;
          return false;
        }
        return BuildExtendedDatabase(targetPath, target.recordCount, legacy, carry, carried, &migrated, &report);
      },
      outcomes);
  for (FileOutcome& o : outcomes) {
    if (o.event == Event::kMerged) {
      m.merged = std::move(o);
    } else {
      m.outcomes.push_back(std::move(o));
    }
  }
  return m;
}
