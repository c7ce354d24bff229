// The shape database merge over fuzzed staged files, user's copies and
// reference databases, laid out in a scratch program folder. Whatever the
// bytes, the merge must leave the files as a model of its rules says: the
// user's copy either as it was or the shipped records followed by the
// user's own, its old bytes then in the backup, and no temporary file.
//
// With a failing file operation (control bytes 2 and 3, see fault_plan.h)
// the user's copy and its backups must each be as they were or as they
// should be, and a replaced copy must have its backup.
//
// Input: four control bytes, then the staged file, the user's copy and the
// reference database, separated by "\xff\xfe".
//   byte 0 bits 0-1  file name: gen_db32.fil, aiscdb32.fil (twice as likely,
//                    for its special case) or AISCDB32.FIL
//          bit 2     no staged file
//          bit 3     no user's copy
//          bit 4     a folder in the user's copy's place
//          bit 5     a reference database
//          bit 6     no shape database folder: the user's copy in the
//                    program folder
//          bit 7     older backups (both forms) already there
//   byte 1 bits 0-2  staged, user's copy, reference in the compact form
//                    (compact_files.h) rather than as raw bytes
//          bit 3     the user's copy is the staged file
//          bit 4     the reference is the user's copy
//          bit 5     the user's copy is on disk in upper case
//          bit 6     the user's copy is read-only
//          bit 7     the staged file is read-only
//   bytes 2, 3       the failing file operation (fault_plan.h)
#include <cstdint>

#include "databases/shape_merge.h"
#include "fuzz/compact_files.h"
#include "fuzz/fault_plan.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "fuzz/shape_model.h"
#include "settings/install_context.h"
#include "tests/support/step_doors.h"

namespace {

const char* const kFileNames[] = {"gen_db32.fil", "aiscdb32.fil", "AISCDB32.FIL", "aiscdb32.fil"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ReadFuzzInput(data, size, 4, 3);
  const std::string fileName = kFileNames[input.control[0] & 3];
  const bool userInProgramFolder = input.Bit(0, 6);

  ClearScratchFolder("prog");
  ClearScratchFolder("db");
  PutFolder("prog/temp_databases");

  const std::string stagedBytes = input.Bit(1, 0) ? ExpandShapeFile(input.parts[0]) : input.parts[0];
  const std::string userBytes = input.Bit(1, 3)   ? stagedBytes
                                : input.Bit(1, 1) ? ExpandShapeFile(input.parts[1])
                                                  : input.parts[1];
  const std::string referenceBytes = input.Bit(1, 4)   ? userBytes
                                     : input.Bit(1, 2) ? ExpandShapeFile(input.parts[2])
                                                       : input.parts[2];

  const std::string userFolder = userInProgramFolder ? "prog/" : "db/";
  const std::string userName = input.Bit(1, 5) ? UpperCase(fileName) : fileName;
  ShapeMergeFiles files;
  files.fileName = fileName;
  files.staged = FoldKey("prog/temp_databases/" + fileName);
  files.user = FoldKey(userFolder + fileName);
  files.reference = FoldKey("prog/temp_databases/AISCDB32_Reference.FIL");

  if (!input.Bit(0, 2)) PutFile("prog/temp_databases/" + fileName, stagedBytes, input.Bit(1, 7));
  if (input.Bit(0, 4)) {
    PutFolder(userFolder + userName);
  } else if (!input.Bit(0, 3)) {
    PutFile(userFolder + userName, userBytes, input.Bit(1, 6));
  }
  if (input.Bit(0, 5)) PutFile("prog/temp_databases/AISCDB32_Reference.FIL", referenceBytes);
  if (input.Bit(0, 7)) {
    const std::string user = userFolder + fileName;
    PutFile(user.substr(0, user.size() - 3) + "BAK", "an older backup");
    PutFile(user.substr(0, user.size() - 4) + "_Backup.fil", "an older backup");
  }

  InstallContext context;
  context.programDir = ScratchRoot() + "prog\\";
  context.shapeDbDir = userInProgramFolder ? "" : ScratchRoot() + "db\\";

  const FolderState before = SnapshotScratch();
  FolderState expected = before;
  ModelShapeMerge(expected, files);

  const FaultPlan plan = ReadFaultPlan(input.control[2], input.control[3]);
  const bool failed = RunWithFaultPlan(
      plan, [&] { MergeShapeDatabase(context, UnjournaledFiles(), StagingOf(context), context.programDir + "temp_databases\\" + fileName, fileName); });

  const std::string what = "after MergeShapeDatabase(\"" + fileName + "\")";
  // diff's and salvage's readers over the user's file before and after, and
  // over the shipped one.
  const std::string after = SnapshotScratch().File(files.user).value_or("");
  CheckRecordReaders(fileName, userBytes, after);
  CheckRecordReaders(fileName, stagedBytes, after);
  if (!failed) {
    ExpectState(SnapshotScratch(), expected, what);
  } else {
    // A failing read may also make either comparison count as "differ".
    std::vector<FolderState> outcomes;
    for (int failures = 0; failures < 4; ++failures) {
      outcomes.push_back(before);
      ModelShapeMerge(outcomes.back(), files, {(failures & 1) != 0, (failures & 2) != 0});
    }
    const GuardedFile guarded = {files.user, {BakKey(files.user), SpecialBackupKey(files.user)}};
    ExpectSafeAfterFault(SnapshotScratch(), before, outcomes, {guarded}, "prog/temp_databases/",
                         plan.mode != FaultFileOps::Mode::kOnce, what + " with a failing call");
  }
  return 0;
}
