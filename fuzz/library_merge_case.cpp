/*
 * Lays out one library merge situation from the fuzz input, runs the merge on real files and holds
 * the outcome against a model. The model works on a copy of the snapshot taken before the merge,
 * so both start from the same state. A run without a failed call must match the model exactly;
 * after a failed call, more than one end state is accepted.
 */
#include "fuzz/library_merge_case.h"

#include "fuzz/compact_files.h"
#include "fuzz/fault_plan.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/record_checks.h"
#include "tests/support/step_doors.h"

void RunLibraryMergeCase(const LibraryTarget& target, const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ReadFuzzInput(data, size, 4, 2);
  const std::string name = target.fileName;
  // Drops the three extension letters but keeps the dot: "ml_lib32.fil" gives "ml_lib32.", and so
  // the backup "ml_lib32.BAK".
  const std::string stem = name.substr(0, name.size() - 3);

  ClearScratchFolder("prog");
  ClearScratchFolder("user");
  PutFolder("prog/temp_databases");

  const std::string stagedBytes =
      input.Bit(0, 6) ? ExpandLibraryFile(input.parts[0], target.layout) : input.parts[0];
  // Bit 4 wins over bit 7: the user's library takes the staged bytes after their expansion, and
  // the second part goes unused.
  const std::string userBytes = input.Bit(0, 4)   ? stagedBytes
                                : input.Bit(0, 7) ? ExpandLibraryFile(input.parts[1], target.layout)
                                                  : input.parts[1];

  const LibraryMergeFiles files = {FoldKey("prog/temp_databases/" + name), FoldKey("user/" + name),
                                   FoldKey("user/" + stem + "BAK")};
  if (!input.Bit(0, 0)) PutFile("prog/temp_databases/" + name, stagedBytes, input.Bit(1, 1));
  const std::string userOnDisk = "user/" + (input.Bit(0, 5) ? UpperCase(name) : name);
  if (input.Bit(0, 2)) {
    PutFolder(userOnDisk);
  } else if (!input.Bit(0, 1)) {
    PutFile(userOnDisk, userBytes, input.Bit(1, 0));
  }
  if (input.Bit(0, 3)) PutFile("user/" + stem + "BAK", "an older backup", input.Bit(1, 2));

  InstallContext context;
  context.programDir = ScratchRoot() + "prog\\";
  // As the settings give it: the folder, which ends in a backslash, and one
  // more backslash before the name.
  context.*target.userPath = ScratchRoot() + "user\\\\" + name;

  const FolderState before = SnapshotScratch();
  FolderState expected = before;
  const int expectedResult = ModelLibraryMerge(expected, files, target.layout);

  const FaultPlan plan = ReadFaultPlan(input.control[2], input.control[3]);
  // The model gives only 0 or 1, so -1 cannot match if no result is ever assigned.
  int result = -1;
  const bool failed = RunWithFaultPlan(plan, [&] { result = MergeResult(Alone(target.merge, context)); });

  // diff's and salvage's readers over the user's library before and after,
  // and over the shipped one.
  const std::string after = SnapshotScratch().File(files.user).value_or("");
  CheckRecordReaders(name, userBytes, after);
  CheckRecordReaders(name, stagedBytes, after);
  if (!failed) {
    ExpectState(SnapshotScratch(), expected, "after merging " + name);
    FUZZ_CHECK(result == expectedResult,
               "the merge gave " + std::to_string(result) + ", not " + std::to_string(expectedResult));
  } else {
    // A failing read may also make the comparison count as "differ".
    FolderState comparisonFailed = before;
    // This can differ from `expected` only when both libraries are equal: the model then goes on
    // to parse, back up and merge instead of just removing the staged file.
    ModelLibraryMerge(comparisonFailed, files, target.layout, true);
    ExpectSafeAfterFault(SnapshotScratch(), before, {expected, comparisonFailed}, {{files.user, {files.backup}}},
                         "prog/temp_databases/", plan.mode != FaultFileOps::Mode::kOnce,
                         "after merging " + name + " with a failing call");
  }
}
