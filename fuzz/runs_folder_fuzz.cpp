// The runs folder "kelmdbconv.runs" holding any set of names (run folders,
// numbers of any length, times in and out of range, junk, files with run
// folders' names), taken through what a run does with it: the temporary
// files of a stopped run removed, the next number, the new run folder made
// by the journal's first change, the old run folders retired; and read by
// status, list and show. Beyond no crash:
//   - the run folders are listed highest number first, each name once, and
//     they are exactly the folders whose names a run folder's name has with
//     a number that fits (the newest hundred of them);
//   - the new run's number is above every number taken as a run folder's,
//     and none is taken after the last;
//   - retirement keeps the newest five, the new run among them, removes
//     the older ones (but one holding a folder of its own) and nothing that
//     is not a run folder;
//   - no file outside the runs folder is written, and only temporary files
//     are removed at the start;
//   - every state derived is a documented one.
//
// Input: one control byte, then the names (apart by LF; "f:" before a name
// makes it a file rather than a folder) and the marker's bytes, separated
// by "\xff\xfe".
//   bit 0  the marker of a run at work (part 1)
//   bit 1  every run folder holds a journal, a pre-run copy and a log
//   bit 2  every run folder holds a folder of its own
#include <algorithm>
#include <cstdint>
#include <set>

#include "fileio/content_hash.h"
#include "journal/run_folder.h"
#include "journal/run_journal.h"
#include "journal/run_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/history_checks.h"
#include "fuzz/write_guard.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

// A name the folder can hold on both systems.
bool Usable(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || std::string("<>:\"/\\|?*").find(c) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  const FuzzInput input = ReadFuzzInput(data, size, 1, 2);
  ClearScratchFolder("runs");
  const std::string prog = "runs/prog/";
  const std::string runs = prog + kRunFoldersName + "/";
  PutFolder(runs);
  PutFolder("runs/data");

  // The names laid, by their key (the file services ignore letter case).
  std::set<std::string> keys;
  std::set<std::string> folders, files;
  std::size_t at = 0;
  const std::string& text = input.parts[0];
  while (at <= text.size() && folders.size() + files.size() < 64) {
    std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    std::string name = text.substr(at, lf - at);
    at = lf + 1;
    if (!name.empty() && name.back() == '\r') name.pop_back();
    const bool file = name.rfind("f:", 0) == 0;
    if (file) name = name.substr(2);
    if (!Usable(name) || name == kLockName || name == kRunningName || !keys.insert(FoldKey(name)).second) continue;
    (file ? files : folders).insert(name);
    if (file) PutFile(runs + name, "a file " + name);
    else PutFolder(runs + name);
  }
  std::uint32_t highest = 0;
  bool any = false;
  std::vector<std::pair<std::uint32_t, std::string>> accepted;
  for (const std::string& name : folders) {
    RunFolderId id;
    if (!IsRunFolderName(name) || !ParseRunFolderName(name, &id)) continue;
    accepted.push_back({id.runNumber, name});
    highest = std::max(highest, id.runNumber);
    any = true;
    if (input.Bit(0, 1)) {
      PutFile(runs + name + "/" + kJournalName, "");
      PutFile(runs + name + "/" + PreRunCopyName(1), "a copy");
      PutFile(runs + name + "/" + kRunLogCopyName, "");
    }
    if (input.Bit(0, 2)) PutFolder(runs + name + "/sub");
  }
  if (input.Bit(0, 0)) PutFile(runs + kRunningName, input.parts[1]);

  const std::string programDir = ScratchRoot() + prog;
  const std::string runsDir = RunsDir(programDir);
  ExpectReadersChangeNothing(programDir, programDir, false);
  ExpectDocumentedStates(programDir);

  // Listed highest first, each once, exactly the run folders.
  const std::vector<std::string> listed = ListRunFolders(runsDir);
  std::sort(accepted.begin(), accepted.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second > b.second;
  });
  std::vector<std::string> expected;
  for (const auto& a : accepted)
    if (expected.size() < kRunFoldersRead) expected.push_back(a.second);
  FUZZ_CHECK(listed == expected, "the run folders are not listed as their numbers order them");

  // A stopped run's temporary files go, and nothing else.
  {
    const FolderState before = SnapshotScratch();
    WriteGuard guard(runsDir);
    RemoveRunsTempFiles(runsDir);
    ExpectNoWriteOutside(guard, "the removal of temporary files");
    const FolderState after = SnapshotScratch();
    for (const auto& [key, bytes] : before.files) {
      const std::string name = key.substr(key.find_last_of('/') + 1);
      FUZZ_CHECK(after.File(key) == bytes || (name.rfind("~kelmtmp.", 0) == 0 && !after.File(key)),
                 "the removal of temporary files took " + key);
    }
    FUZZ_CHECK(after.folders == before.folders, "the removal of temporary files changed the folders");
    for (const std::string& name : files)
      if (FoldKey(name).rfind("~kelmtmp.", 0) == 0) keys.erase(FoldKey(name));
  }

  // The next run's folder.
  LocalTime started;
  started.year = 2026;
  started.month = 12;
  started.day = 17;
  started.hour = 9;
  started.minute = 14;
  started.second = 2;
  std::string made;
  {
    WriteGuard guard(ScratchRoot() + "runs/");
    RunJournal journal(runsDir, started);
    std::uint64_t number = 0;
    const FileError entered =
        journal.Enter(JournalAction::kInstalled, ScratchRoot() + "runs/data/new.fil", HashBytes("new"), &number);
    if (entered.none()) journal.MarkDone(number);
    journal.Close();
    made = journal.folderName();
    ExpectNoWriteOutside(guard, "the journal's first change");
  }
  if (any && highest == kLastRunNumber) {
    // No number is left: the run takes none, above the last or below.
    FUZZ_CHECK(made.empty(), "the run took " + made + " after the last number");
    return 0;
  }
  const std::uint32_t next = any ? highest + 1 : 1;
  RunFolderId id;
  if (made.empty()) {
    // Only when every number tried is taken by a file of that name.
    FUZZ_CHECK(files.count(RunFolderName(next, started)), "the run made no folder, yet its number was free");
    return 0;
  }
  FUZZ_CHECK(ParseRunFolderName(made, &id), "the run's folder " + made + " is not a run folder's name");
  FUZZ_CHECK(!any || id.runNumber > highest, "the new run " + made + " is not above run " + std::to_string(highest));
  FUZZ_CHECK(folders.count(made) == 0, "the new run took an existing folder " + made);

  // Retirement.
  const std::vector<std::string> all = ListRunFolders(runsDir);
  FUZZ_CHECK(!all.empty() && all.front() == made, "the new run is not the highest");
  {
    WriteGuard guard(runsDir);
    RetireOldRuns(runsDir, kRunFoldersKept);
    ExpectNoWriteOutside(guard, "the retirement");
  }
  const std::vector<std::string> kept = ListRunFolders(runsDir);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool stays = std::find(kept.begin(), kept.end(), all[i]) != kept.end();
    if (i < kRunFoldersKept) FUZZ_CHECK(stays, "retirement took " + all[i] + ", one of the newest");
    else FUZZ_CHECK(!stays || input.Bit(0, 2), "retirement left " + all[i]);
  }
  for (const std::string& name : folders)
    if (std::find(all.begin(), all.end(), name) == all.end())
      FUZZ_CHECK(IsDirectory(ScratchRoot() + runs + name), "retirement took the folder " + name);
  for (const std::string& name : files)
    if (keys.count(FoldKey(name)))
      FUZZ_CHECK(ReadBytes(ScratchRoot() + runs + name) == "a file " + name, "retirement took the file " + name);

  ExpectDocumentedStates(programDir);
  return 0;
}
