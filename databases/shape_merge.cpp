#include "databases/shape_merge.h"

#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/path_rules.h"
#include "settings/install_context.h"

namespace {

// The one database whose old copies (below version 1.0) hold shipped records
// that a reference database names, and whose backup has a name of its own.
const char kReferencedDatabase[] = "aiscdb32.fil";
const char kReferenceDatabase[] = "AISCDB32_Reference.FIL";

// Copies the user's copy to its backup, replacing an older backup. Without a
// backup the user's copy is not replaced.
bool TakeBackup(const std::string& user, const std::string& backup) {
  ClearReadOnly(backup);
  return CopySafely(user, backup, CopyMode::kReplace).ok();
}

// The staged file takes the user's place. When the copy fails the user's
// copy stays as it was, and its backup holds it too.
void InstallStaged(const std::string& staged, const std::string& user) {
  CopySafely(staged, user, CopyMode::kReplace);
  RemoveFile(staged);
}

void MergeGeneral(const std::string& staged, const std::string& user, const ShapeDatabaseInfo& shipped,
                  const NameTable& shippedNames) {
  const std::string backup = BakPath(user);
  if (!PathFits(backup)) return;

  CarryOver carry;
  carry.known = {&shippedNames};
  carry.markVersionSlot = true;
  carry.mark = CarryOverMark(shipped.version);

  // The merged database is built complete beside the user's copy and takes
  // its place in one rename, once the backup is there.
  ReplacementFile merged;
  if (!merged.Begin(user)) return;
  if (!BuildExtendedDatabase(staged, shipped.recordCount, user, carry, &merged)) return;
  if (!TakeBackup(user, backup)) return;
  if (!merged.Commit()) return;
  RemoveFile(staged);
}

// The user's copy is older than version 1.0: records that the reference
// database names are shipped ones too, and are not carried over.
void MergeWithReference(const InstallContext& run, const std::string& staged, const std::string& user,
                        const ShapeDatabaseInfo& shipped, const NameTable& shippedNames) {
  const std::string reference = run.stagingDir() + kReferenceDatabase;
  const std::string backup = user.substr(0, user.size() - 4) + "_Backup.fil";
  if (!PathFits(reference) || !PathFits(backup)) return;

  // A user's copy identical to the reference holds nothing of the user's:
  // the staged file is installed as it is.
  const bool userIsReference = FilesIdentical(user, reference) == 1;
  ReplacementFile merged;
  if (!userIsReference) {
    // Without the reference the user's records cannot be told from the
    // shipped ones.
    NameTable referenceNames;
    ShapeDatabaseInfo referenceInfo;
    if (!ScanShapeDatabase(reference, &referenceNames, &referenceInfo)) return;

    CarryOver carry;
    carry.known = {&referenceNames, &shippedNames};
    carry.markVersionSlot = true;
    carry.mark = CarryOverMark(shipped.version);
    if (!merged.Begin(user)) return;
    if (!BuildExtendedDatabase(staged, shipped.recordCount, user, carry, &merged)) return;
  }
  if (!TakeBackup(user, backup)) return;
  if (userIsReference) {
    InstallStaged(staged, user);
  } else {
    if (!merged.Commit()) return;
    RemoveFile(staged);
  }
  // The reference goes last: a run stopped before this point finds it again.
  ClearReadOnly(reference);
  RemoveFile(reference);
}

}  // namespace

std::string UserShapeDatabasePath(const InstallContext& run, const std::string& fileName) {
  if (!run.shapeDbDir.empty()) return run.shapeDbDir + "\\" + fileName;
  return run.programDir + fileName;
}

std::string BakPath(const std::string& path) {
  if (path.size() < 3) return "BAK";
  return path.substr(0, path.size() - 3) + "BAK";
}

void MergeShapeDatabase(const InstallContext& run, const std::string& stagedPath, const std::string& fileName) {
  const std::string user = UserShapeDatabasePath(run, fileName);
  if (fileName.size() < 4 || !PathFits(stagedPath) || !PathFits(user)) return;

  ClearReadOnly(stagedPath);
  ClearReadOnly(user);

  if (!FileExists(stagedPath)) return;
  switch (Probe(user)) {
    case Presence::kMissing:
      InstallStaged(stagedPath, user);
      return;
    case Presence::kFolder:
    case Presence::kUnreadable:
      // Something is there that cannot be read: not a missing copy, so
      // nothing may replace it without a backup.
      return;
    case Presence::kFile:
      break;
  }
  if (FilesIdentical(user, stagedPath) == 1) {
    RemoveFile(stagedPath);
    return;
  }

  // Both files are read and checked whole before anything changes: the
  // staged file here, the user's copy here when its version decides the
  // case, else while the merged database is built.
  NameTable shippedNames;
  ShapeDatabaseInfo shipped;
  if (!ScanShapeDatabase(stagedPath, &shippedNames, &shipped)) return;
  if (fileName == kReferencedDatabase) {
    ShapeDatabaseInfo users;
    if (!ScanShapeDatabase(user, nullptr, &users)) return;
    if (users.version < 1.0) {
      MergeWithReference(run, stagedPath, user, shipped, shippedNames);
      return;
    }
  }
  MergeGeneral(stagedPath, user, shipped, shippedNames);
}
