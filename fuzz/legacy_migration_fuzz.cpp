// The legacy database migration over fuzzed targets and legacy databases,
// called directly or as the install list runs it. The files must end up as
// a model of the rules says: the target either as it was or extended by the
// legacy records it lacks, its old bytes then in its backup; the legacy
// database untouched; no temporary file.
//
// Called directly, it is also run with a failing file operation (control
// bytes 1 and 2, see fault_plan.h): the target must then be as it was or
// migrated, with its backup taken when it was migrated.
//
// Input: three control bytes, then the user's "aiscdb32.fil" (or the staged
// one), the legacy database and, through the install list, the user's own
// "aiscdb32.fil", separated by "\xff\xfe".
//   bit 0  through InstallDatabases: part 0 is the staged "aiscdb32.fil",
//          which takes the legacy records before it is installed, its
//          backup going beside the user's path
//   bit 1  no part 0 file
//   bit 2  no legacy database
//   bit 3  an older backup already there
//   bits 4-6  parts 0, 1, 2 in the compact form (compact_files.h) rather
//             than as raw bytes
//   bit 7  (through InstallDatabases) the user had an "aiscdb32.fil" (part 2)
//          before the step, so no migration runs
//   bytes 1, 2  the failing file operation, when called directly
#include <cstdint>

#include "databases/install_databases.h"
#include "databases/legacy_migration.h"
#include "fuzz/compact_files.h"
#include "fuzz/fault_plan.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "fuzz/shape_model.h"
#include "settings/install_context.h"
#include "tests/support/step_doors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ReadFuzzInput(data, size, 3, 3);
  const bool throughInstallList = input.Bit(0, 0);
  std::string bytes[3];
  for (int i = 0; i < 3; ++i) bytes[i] = input.Bit(0, 4 + i) ? ExpandShapeFile(input.parts[i]) : input.parts[i];

  ClearScratchFolder("prog");
  ClearScratchFolder("db");
  PutFolder("prog/temp_databases");

  const std::string target = "db/aiscdb32.fil";
  const std::string staged = "prog/temp_databases/aiscdb32.fil";
  const std::string legacy = "db/kelmdb32.fil";
  if (!input.Bit(0, 1)) PutFile(throughInstallList ? staged : target, bytes[0]);
  if (!input.Bit(0, 2)) PutFile(legacy, bytes[1]);
  if (throughInstallList && input.Bit(0, 7)) PutFile(target, bytes[2]);
  if (input.Bit(0, 3)) PutFile("db/aiscdb32.BAK", "an older backup");

  InstallContext context;
  context.programDir = ScratchRoot() + "prog\\";
  context.shapeDbDir = ScratchRoot() + "db\\";
  context.legacyShapeDbPath = context.shapeDbDir + "\\kelmdb32.fil";
  context.woodDbDir = context.shapeDbDir;

  const std::string backup = FoldKey("db/aiscdb32.BAK");
  const FolderState before = SnapshotScratch();
  FolderState expected = before;
  if (throughInstallList) {
    if (!expected.File(FoldKey(target))) ModelLegacyMigration(expected, FoldKey(staged), backup, FoldKey(legacy));
    ShapeMergeFiles files;
    files.fileName = "aiscdb32.fil";
    files.staged = FoldKey(staged);
    files.user = FoldKey(target);
    files.reference = FoldKey("prog/temp_databases/AISCDB32_Reference.FIL");
    ModelShapeMerge(expected, files);
    Alone(InstallDatabases, context);
    ExpectState(SnapshotScratch(), expected, "after InstallDatabases");
    return 0;
  }

  ModelLegacyMigration(expected, FoldKey(target), backup, FoldKey(legacy));
  const FaultPlan plan = ReadFaultPlan(input.control[1], input.control[2]);
  const bool failed = RunWithFaultPlan(plan, [&] {
    const std::string target = context.shapeDbDir + "\\aiscdb32.fil";
    // The file migrated into is taken as staged, as the install's is.
    MigrateLegacyDatabase(UnjournaledFiles(), Staging({context.shapeDbDir}), context.legacyShapeDbPath, target, target,
                          context.shapeDbDir + "aiscdb32.BAK");
  });
  // diff's and salvage's readers over the legacy database and the file
  // migrated into, before and after.
  const std::string after = SnapshotScratch().File(FoldKey(target)).value_or("");
  CheckRecordReaders("aiscdb32.fil", bytes[1], after);
  CheckRecordReaders("aiscdb32.fil", bytes[0], after);
  if (!failed) {
    ExpectState(SnapshotScratch(), expected, "after MigrateLegacyDatabase");
  } else {
    ExpectSafeAfterFault(SnapshotScratch(), before, {expected}, {{FoldKey(target), {backup}}}, "",
                         plan.mode != FaultFileOps::Mode::kOnce, "after MigrateLegacyDatabase with a failing call");
  }
  return 0;
}
