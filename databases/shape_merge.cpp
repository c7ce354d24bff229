#include "databases/shape_merge.h"

#include "databases/name_table.h"
#include "databases/shape_database.h"
#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/guarded_install.h"
#include "fileservices/path_rules.h"

namespace {

// The one database whose old copies (below version 1.0) hold shipped records
// that a reference database names, and whose backup has a name of its own.
const char kReferencedDatabase[] = "aiscdb32.fil";
const char kReferenceDatabase[] = "AISCDB32_Reference.FIL";

// Builds the merged database beside the user's copy (both files checked on
// the way) and puts it in the user's place once the backup is there.
bool BuildAndCommit(GuardedInstall& install, std::int32_t shippedCount, const CarryOver& carry) {
  return install.BuildAndCommit([&](ReplacementFile& out, BuildReport& report) {
    return BuildExtendedDatabase(install.paths().staged, shippedCount, install.paths().target, carry, &out,
                                 &report);
  });
}

void MergeGeneral(GuardedInstall& install, const ShapeDatabaseInfo& shipped, const NameTable& shippedNames) {
  CarryOver carry;
  carry.known = {&shippedNames};
  carry.markVersionSlot = true;
  carry.mark = CarryOverMark(shipped.version);
  BuildAndCommit(install, shipped.recordCount, carry);
}

// The user's copy is older than version 1.0: records that the reference
// database names are shipped ones too, and are not carried over. The
// backup takes a name of its own.
void MergeWithReference(const InstallContext& run, GuardedInstall& install, const ShapeDatabaseInfo& shipped,
                        const NameTable& shippedNames, Outcomes& out) {
  const std::string& user = install.paths().target;
  const std::string reference = run.stagingDir() + kReferenceDatabase;
  if (!install.BackUpTo(ReferenceBackupPath(user))) return;
  if (!PathFits(reference)) {
    install.Skip(Trouble{reference, Reason::kPathTooLong, reference, FileError{}});
    return;
  }

  // A user's copy identical to the reference holds nothing of the user's:
  // the staged file is installed as it is.
  bool installed = false;
  if (FilesIdentical(user, reference) == Comparison::kIdentical) {
    installed = install.InstallStaged();
  } else {
    // Without the reference the user's records cannot be told from the
    // shipped ones.
    NameTable referenceNames;
    ShapeDatabaseInfo referenceInfo;
    Trouble trouble;
    if (!ScanShapeDatabase(reference, &referenceNames, &referenceInfo, &trouble)) {
      install.Skip(trouble);
      return;
    }
    CarryOver carry;
    carry.known = {&referenceNames, &shippedNames};
    carry.markVersionSlot = true;
    carry.mark = CarryOverMark(shipped.version);
    installed = BuildAndCommit(install, shipped.recordCount, carry);
  }
  if (!installed) return;
  // The reference goes last: a run stopped before this point finds it again.
  ClearReadOnly(reference);
  if (RemoveFile(reference)) out.push_back(RemovedOutcome(reference));
}

}  // namespace

std::string UserShapeDatabasePath(const InstallContext& run, const std::string& fileName) {
  if (!run.shapeDbDir.empty()) return run.shapeDbDir + "\\" + fileName;
  return run.programDir + fileName;
}

Outcomes MergeShapeDatabase(const InstallContext& run, const std::string& stagedPath, const std::string& fileName) {
  Outcomes out;
  const std::string user = UserShapeDatabasePath(run, fileName);
  if (fileName.size() < 4) return out;
  GuardedInstall install({stagedPath, user, BakPath(user)}, out);
  if (!PathFits(stagedPath) || !PathFits(user)) {
    install.PathsFit();
    return out;
  }

  if (!install.MergeNeeded()) return out;

  // Both files are read and checked whole before anything changes: the
  // staged file here, the user's copy here when its version decides the
  // case, else while the merged database is built.
  NameTable shippedNames;
  ShapeDatabaseInfo shipped;
  Trouble trouble;
  if (!ScanShapeDatabase(stagedPath, &shippedNames, &shipped, &trouble)) {
    install.Skip(trouble);
    return out;
  }
  if (fileName == kReferencedDatabase) {
    ShapeDatabaseInfo users;
    if (!ScanShapeDatabase(user, nullptr, &users, &trouble)) {
      install.Skip(trouble);
      return out;
    }
    if (users.version < 1.0) {
      MergeWithReference(run, install, shipped, shippedNames, out);
      return out;
    }
  }
  MergeGeneral(install, shipped, shippedNames);
  return out;
}

const char* ShapeReferenceDatabaseName() { return kReferenceDatabase; }
