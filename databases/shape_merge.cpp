#include "databases/shape_merge.h"

#include "app/install_context.h"
#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "fileservices/compare.h"
#include "fileservices/file_stream.h"
#include "fileservices/safe_ops.h"
#include "platform/fileapi.h"

namespace {

// The one database whose old copies (below version 1.0) hold shipped records
// that a reference database names, and whose backup has a name of its own.
const char kReferencedDatabase[] = "aiscdb32.fil";
const char kReferenceDatabase[] = "temp_databases\\AISCDB32_Reference.FIL";

// Copies the user's copy to its backup, replacing an older backup. Without a
// backup the user's copy is not replaced.
bool TakeBackup(const std::string& user, const std::string& backup) {
  MakeNormal(backup);
  return SafeCopyFile(user, backup, plat::FALSE) != 0;
}

// The staged file takes the user's place. When the copy fails the user's
// copy stays as it was, and its backup holds it too.
void InstallStaged(const std::string& staged, const std::string& user) {
  SafeCopyFile(staged, user, plat::FALSE);
  SafeDeleteFile(staged);
}

// Something is there that FileExists could not open: a locked or unreadable
// file, or a folder. It is not a missing copy, so nothing may replace it
// without a backup.
bool SomethingAt(const std::string& path) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  return plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data) != 0;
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
  SafeDeleteFile(staged);
}

// The user's copy is older than version 1.0: records that the reference
// database names are shipped ones too, and are not carried over.
void MergeWithReference(const std::string& staged, const std::string& user, const ShapeDatabaseInfo& shipped,
                        const NameTable& shippedNames) {
  const std::string reference = Context().programDir + kReferenceDatabase;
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
    SafeDeleteFile(staged);
  }
  // The reference goes last: a run stopped before this point finds it again.
  MakeNormal(reference);
  SafeDeleteFile(reference);
}

}  // namespace

std::string UserShapeDatabasePath(const std::string& fileName) {
  const InstallContext& context = Context();
  if (!context.shapeDbDir.empty()) return context.shapeDbDir + "\\" + fileName;
  return context.programDir + fileName;
}

std::string BakPath(const std::string& path) {
  if (path.size() < 3) return "BAK";
  return path.substr(0, path.size() - 3) + "BAK";
}

void MergeShapeDatabase(const std::string& stagedPath, const std::string& fileName) {
  const std::string user = UserShapeDatabasePath(fileName);
  if (fileName.size() < 4 || !PathFits(stagedPath) || !PathFits(user)) return;

  MakeNormal(stagedPath);
  MakeNormal(user);

  if (!FileExists(stagedPath)) return;
  if (!FileExists(user)) {
    if (SomethingAt(user)) return;
    InstallStaged(stagedPath, user);
    return;
  }
  if (FilesIdentical(user, stagedPath) == 1) {
    SafeDeleteFile(stagedPath);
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
      MergeWithReference(stagedPath, user, shipped, shippedNames);
      return;
    }
  }
  MergeGeneral(stagedPath, user, shipped, shippedNames);
}
