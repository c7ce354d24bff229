#include "databases/shape_merge.h"

#include <memory>

#include "formats/name_table.h"
#include "databases/shape_database.h"
#include "fileio/compare.h"
#include "fileio/file_ops.h"
#include "install/guarded_install.h"
#include "settings/run_folders_of.h"

namespace {

// The reference database, which names the shipped records an old copy of
// kReferencedDatabaseName holds (that copy's backup has a name of its own).
const char kReferenceDatabase[] = "AISCDB32_Reference.FIL";

// The merged database: the shipped records, then the user's records whose
// names none of `carry.known` holds, each file checked on the way. Those
// are counted as the backup reads the user's file, before the build.
MergePlan MergedDatabase(const std::string& staged, std::int32_t shippedCount, const std::string& user,
                         const CarryOver& carry) {
  const auto counter = std::make_shared<CarriedCounter>(carry);
  MergePlan merge;
  merge.watchUser = [counter](const void* data, std::size_t size) { counter->Add(data, size); };
  merge.build = [=](ReplacementFile& out, BuildReport& report) {
    return BuildExtendedDatabase(staged, shippedCount, user, carry, counter->carried(), &out, &report);
  };
  return merge;
}

MergePlan Stop(const Trouble& trouble) {
  MergePlan plan;
  plan.how = MergePlan::How::kStop;
  plan.trouble = trouble;
  return plan;
}

}  // namespace

std::string UserShapeDatabasePath(const InstallContext& context, const std::string& fileName) {
  return PathIn(context, RunFolderWord::kShapeDatabases, fileName);
}

InstallReport MergeShapeDatabase(const InstallContext& context, UserFiles& files, const Staging& staging, const std::string& stagedPath, const std::string& fileName) {
  InstallReport report;
  if (fileName.size() < 4) return report;
  const std::string user = UserShapeDatabasePath(context, fileName);
  // The shipped file's names live while the merge runs.
  NameTable shippedNames;
  NameTable referenceNames;
  bool referenceCase = false;

  // Both files (and the reference database, when it is needed) are read and
  // checked whole before anything changes: the staged file and, when its
  // version decides the case, the user's copy here; the rest while the
  // merged database is built.
  const auto plan = [&]() -> MergePlan {
    ShapeDatabaseInfo shipped;
    Trouble trouble;
    if (!ScanShapeDatabase(stagedPath, &shippedNames, &shipped, &trouble)) return Stop(trouble);
    CarryOver carry;
    carry.known = {&shippedNames};
    carry.shipped = &shippedNames;
    carry.markVersionSlot = true;
    carry.mark = CarryOverMark(shipped.version);
    if (fileName != kReferencedDatabaseName) return MergedDatabase(stagedPath, shipped.recordCount, user, carry);
    ShapeDatabaseInfo users;
    if (!ScanShapeDatabase(user, nullptr, &users, &trouble)) return Stop(trouble);
    // Only a copy whose version is known to be below 1.0 is an old one (a
    // version that is no number is not).
    const bool oldCopy = users.version < 1.0;
    if (!oldCopy) return MergedDatabase(stagedPath, shipped.recordCount, user, carry);
    // The user's copy is older than version 1.0: records that the reference
    // database names are shipped ones too, and are not carried over. The
    // backup takes a name of its own.
    const std::string reference = context.stagingDir() + kReferenceDatabase;
    referenceCase = true;
    // Without the reference the user's records cannot be told from the
    // shipped ones: it is read before the plan counts them.
    ShapeDatabaseInfo referenceInfo;
    const bool identical = FilesIdentical(user, reference) == Comparison::kIdentical;
    const bool referenceRead =
        !identical && ScanShapeDatabase(reference, &referenceNames, &referenceInfo, &trouble);
    carry.known = {&referenceNames, &shippedNames};
    MergePlan merge = MergedDatabase(stagedPath, shipped.recordCount, user, carry);
    merge.backup = ReferenceBackupPath(user);
    merge.shippedFiles = {reference};
    // A user's copy identical to the reference holds nothing of the user's:
    // the staged file is installed as it is.
    if (identical) {
      merge.how = MergePlan::How::kInstallAsIs;
    } else if (!referenceRead) {
      merge.how = MergePlan::How::kStop;
      merge.trouble = trouble;
    }
    return merge;
  };
  const StagedFate fate = MergeStaged(files, staging, {stagedPath, user, BakPath(user)}, plan, report);

  // The reference goes once the database that needed it is installed: a run
  // stopped before this point finds it again. When it was not needed, or
  // the shipped file goes, the clean-up of the staging folder removes it.
  if (referenceCase && (fate.fate == Fate::kInstalled || fate.fate == Fate::kMerged)) {
    const std::string reference = context.stagingDir() + kReferenceDatabase;
    if (files.KeepStaged(staging, reference, true)) report.outcomes.push_back(RemovedStagedOutcome(reference));
  }
  return report;
}

const char* ShapeReferenceDatabaseName() { return kReferenceDatabase; }
