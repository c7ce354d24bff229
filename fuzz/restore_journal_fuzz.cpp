// A restore's journal from fuzzed bytes, in the run folder of the fixed
// installation's run 1 (restore_site.h), whose own journal is as the run
// wrote it: status, list and show over it, then the restore, which takes
// the restore journal as what a restore before it did. Beyond no crash:
//   - status, list and show (before the restore) change nothing;
//   - no file outside the installation is written;
//   - the restore removes or overwrites no file whose bytes then exist
//     nowhere else, unless run 1 wrote those bytes;
//   - every state derived is a documented one, and so is every exit code;
//   - a restore journal that says the restore ended leaves the files as
//     they are (nothing is left to restore).
//
// Input: two control bytes, then the restore journal's template
// (restore_site.h: lines apart by LF, each sealed by the target).
//   byte 0  bit 0  raw: the bytes as they are, no line sealed
//           bit 1  the last line torn (no line end)
//           bit 2  the files first restored by a whole restore (its own
//                  restore journal then replaced by the fuzzed one)
//           bit 3  the restore run a second time
//   byte 1  a line whose check is made wrong (from 1; 0 none)
#include <cstdint>

#include "restoretool/restore_tool.h"
#include "restore/restore_journal.h"
#include "restore/run_restore.h"
#include "journal/run_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/history_checks.h"
#include "fuzz/restore_site.h"
#include "fuzz/write_guard.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const FuzzInput input = ReadFuzzInput(data, size, 2, 1);
  const RestoreInstallation& site = LayRestoreInstallation();
  if (input.Bit(0, 2)) {
    const RestoreReport whole = RestoreRun(site.runDir);
    FUZZ_CHECK(whole.result == RestoreResult::kDone, "the genuine run is not restored whole");
  }

  JournalForm form;
  form.raw = input.Bit(0, 0);
  form.tornLast = input.Bit(0, 1);
  form.damagedLine = input.control[1];
  const std::string bytes = ExpandJournal(input.parts[0], site.rootText, form);
  RemoveTree(site.runDir + kRestoreJournalName);
  WriteBytes(site.runDir + kRestoreJournalName, bytes);
  RestoreRecord record;
  std::string problem;
  const bool reads = ParseRestoreJournal(bytes, &record, &problem);
  if (reads) {
    const std::string state = RestoreStateWord(record.state);
    FUZZ_CHECK(state == "not_restored" || state == "restore_stopped" || state == "restored" ||
                   state == "partly_restored",
               "the restore journal reads as " + state);
  }

  ExpectReadersChangeNothing(site.prog, site.root, false);
  ExpectDocumentedStates(site.prog);

  const FolderState before = SnapshotScratch();
  int code = 0;
  {
    WriteGuard guard(site.root);
    code = RunToolChecked(site.prog, {"restore"}).code;
    ExpectNoWriteOutside(guard, "the restore");
  }
  const FolderState after = SnapshotScratch();
  ExpectNoBytesLost(site, before, after, "after the restore");
  if (reads && RestoreEnded(record.state)) {
    // Nothing is left to restore: the files are as they were (the log has
    // a block more).
    FolderState expected = before;
    const std::string log = FoldKey("inst/prog/kelmdbconv.log");
    if (const auto now = after.File(log)) expected.SetFile(log, *now);
    const std::string lock = FoldKey("inst/prog/") + FoldKey(kRunFoldersName) + "/" + kLockName;
    if (const auto now = after.File(lock)) expected.SetFile(lock, *now);
    ExpectState(after, expected, "a restore over one that ended");
    FUZZ_CHECK(code == kToolNothing, "the restore gave " + std::to_string(code) + " over one that ended");
  }
  ExpectDocumentedStates(site.prog);
  if (input.Bit(0, 3)) {
    WriteGuard guard(site.root);
    RunToolChecked(site.prog, {"restore"});
    ExpectNoWriteOutside(guard, "the restore run again");
    ExpectNoBytesLost(site, after, SnapshotScratch(), "after the restore run again");
  }
  return 0;
}
