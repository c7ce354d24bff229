// A run's journal from fuzzed bytes, read as kelmdbrestore reads it: status,
// list and show over it, a dry run, then the restore itself, over a small
// fixed installation (restore_site.h) whose run 1 the journal stands for.
// Beyond no crash:
//   - status, list and show (before the restore), and the dry run, change
//     nothing;
//   - no file outside the installation is written (write_guard.h);
//   - the restore removes or overwrites no file whose bytes then exist
//     nowhere else, unless run 1 wrote those bytes;
//   - every state derived is a documented one, every exit code too, and
//     every --json output is one JSON value;
//   - a restore run again after one that ended does nothing.
//
// An entry whose path lies outside the installation is acted on (a known
// fault, fixed apart): the guard refuses those writes, and they are counted
// rather than reported.
//
// Input: two control bytes, then the journal's template (restore_site.h)
// and a restore journal's, separated by "\xff\xfe".
//   byte 0  bit 0  raw: the journal's bytes as they are, no line sealed
//           bit 1  its last line torn (no line end)
//           bit 2  a restore journal (part 1) is there, sealed the same way
//           bit 3  no journal at all
//           bit 4  the restore run a second time
//           bit 5  the dry run only
//   byte 1  a line whose check is made wrong (from 1; 0 none)
#include <cstdint>
#include <set>

#include "journal/journal.h"
#include "journal/run_store.h"
#include "platform/temp_names.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/history_checks.h"
#include "fuzz/restore_site.h"
#include "fuzz/write_guard.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

struct EntryFolders {
  const WriteGuard* guard;
  std::set<std::string> paths;  // keys of the entries' paths and of their folders
};

// A write the restore made about an entry (its file, its folder, a
// temporary file beside it) whose path lies outside the installation.
bool NamedByEntry(const std::string& path, const void* context) {
  const EntryFolders& entries = *static_cast<const EntryFolders*>(context);
  if (entries.paths.count(path)) return true;
  const std::size_t slash = path.find_last_of('/');
  return slash != std::string::npos && entries.paths.count(path.substr(0, slash + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const FuzzInput input = ReadFuzzInput(data, size, 2, 2);
  const RestoreInstallation& site = LayRestoreInstallation();

  JournalForm form;
  form.raw = input.Bit(0, 0);
  form.tornLast = input.Bit(0, 1);
  form.damagedLine = input.control[1];
  const std::string journal = ExpandJournal(input.parts[0], site.rootText, form);
  RemoveTree(site.runDir + kJournalName);
  if (!input.Bit(0, 3)) WriteBytes(site.runDir + kJournalName, journal);
  if (input.Bit(0, 2))
    WriteBytes(site.runDir + kRestoreJournalName, ExpandJournal(input.parts[1], site.rootText, form));

  ExpectReadersChangeNothing(site.prog, site.root, false);
  ExpectDocumentedStates(site.prog);

  EntryFolders entries;
  {
    // Every entry that reads, damaged lines around it or not: the restore
    // acts on each of them.
    JournalContents parsed;
    if (!input.Bit(0, 3)) {
      ParseJournalContents(journal, &parsed);
      WriteGuard keys(site.root);
      for (const JournalEntry& e : parsed.entries) {
        const std::string key = keys.Key(e.path.c_str());
        entries.paths.insert(key);
        entries.paths.insert(key.substr(0, key.find_last_of('/') + 1));
        entries.paths.insert(key + "/");
      }
    }
  }
  const FolderState before = SnapshotScratch();
  {
    // A journal's entry (and folder lines) may name a file outside: the dry
    // run's test of the rights is made beside it (counted as known).
    WriteGuard guard(site.root);
    entries.guard = &guard;
    RunToolChecked(site.prog, {"restore", "--dry-run"});
    ExpectNoWriteOutside(guard, "the dry run", NamedByEntry, &entries);
    // It tries the restore's rights with a temporary file it removes in
    // each folder the restore would write (the snapshot after shows that
    // none is left); it writes nothing else.
    std::string writes;
    for (const WriteGuard::Refusal& w : guard.writes()) {
      const std::string name = w.path.substr(w.path.find_last_of("/\\") + 1);
      if (w.operation != "LockFileExclusive" && !plat::IsTempName(name))
        writes += "  " + w.operation + " " + w.path + "\n";
    }
    FUZZ_CHECK(writes.empty(), "the dry run wrote:\n" + writes);
  }
  ExpectState(SnapshotScratch(), before, "after the dry run");
  if (input.Bit(0, 5)) return 0;

  int code = 0;
  {
    WriteGuard guard(site.root);
    entries.guard = &guard;
    code = RunToolChecked(site.prog, {"restore"}).code;
    ExpectNoWriteOutside(guard, "the restore", NamedByEntry, &entries);
  }
  const FolderState after = SnapshotScratch();
  ExpectNoBytesLost(site, before, after, "after the restore");
  ExpectDocumentedStates(site.prog);

  if (input.Bit(0, 4)) {
    WriteGuard guard(site.root);
    const ToolRun again = RunToolChecked(site.prog, {"restore"});
    ExpectNoWriteOutside(guard, "the restore run again", NamedByEntry, &entries);
    ExpectNoBytesLost(site, after, SnapshotScratch(), "after the restore run again");
    // A restore that ended leaves nothing to do in its run.
    if (code == 0 || code == 1) FUZZ_CHECK(again.code == 2, "a second restore gave " + std::to_string(again.code));
  }
  return 0;
}
