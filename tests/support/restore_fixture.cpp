/*
 * Builds a small program and data folder, puts one run with many kinds of change through it, and
 * gives tests the means to judge what a restore leaves behind. Files are laid first, then changed
 * through a HandRun, whose journal HashesThroughTheRun reads back to learn the contents each path
 * held. FilesNotAsInTheRun compares a later state of the data folder with those hashes.
 */
#include "tests/support/restore_fixture.h"

#include <gtest/gtest.h>

#include "fileio/file_changes.h"
#include "restoretool/restore_tool.h"
#include "fileio/full_path.h"
#include "journal/journal.h"
#include "journal/run_store.h"
#include "tests/support/paths.h"
#include "tests/support/sweep.h"

RestoreSite::RestoreSite(const std::string& r) : root(r) {
  MakeDirectory(prog());
  MakeDirectory(data());
}

// The order matters: writing the bytes would move the write time, and a read-only file may refuse
// both, so the flag comes last.
void RestoreSite::Lay(const std::string& name, const std::string& bytes, bool readOnly, long long seconds) const {
  WriteBytes(data(name), bytes);
  SetWriteTime(data(name), seconds);
  if (readOnly) SetReadOnly(data(name), true);
}

int RestoreSite::Tool(std::vector<std::string> args, std::string* said) const {
  args.insert(args.begin(), "kelmdbrestore");
  std::string text;
  const int code = RunRestoreTool(args, prog(), [&](const std::string& line) { text += line + "\n"; });
  if (said) *said = text;
  return code;
}

void LayEveryKindOfChange(const RestoreSite& s) {
  s.Lay("ro.fil", Pattern(3000, 1), true, 100);
  s.Lay("merged.fil", Pattern(2000, 2), false, 200);
  s.Lay("kelm.ini", "[Paths]\r\nA=1\r\n", false, 300);
  s.Lay("gone.fil", Pattern(500, 4), true, 400);
  s.Lay("flag.fil", Pattern(10, 5), true, 500);
  s.Lay("old.bak", Pattern(700, 6), false, 600);
}

// Read-only files are made normal before they are written or removed, and flag.fil has nothing but
// its attribute changed. old.bak receives Pattern(2000, 2), the bytes merged.fil was laid with, as
// a merge's backup would. twice.fil is written twice, so its first content, 40 bytes, is one the
// run itself produced.
void RunEveryKindOfChange(const RestoreSite& s, std::uint32_t runNumber) {
  HandRun run(s.prog(), runNumber);
  run.MakeNormal(s.data("ro.fil"));
  run.Write(s.data("ro.fil"), Pattern(3100, 11), JournalAction::kReplaced);
  run.Write(s.data("merged.fil"), Pattern(2100, 12), JournalAction::kMerged);
  run.Write(s.data("kelm.ini"), "[Paths]\r\nA=1\r\nB=2\r\n", JournalAction::kSettingsRewritten);
  run.MakeNormal(s.data("gone.fil"));
  run.Remove(s.data("gone.fil"));
  run.MakeNormal(s.data("flag.fil"));
  run.Write(s.data("new.fil"), Pattern(300, 13), JournalAction::kInstalled);
  run.Write(s.data("old.bak"), Pattern(2000, 2), JournalAction::kBackupWritten);
  run.CreateFolder(s.data("newdir"));
  run.Write(s.data("newdir/a.fil"), Pattern(50, 14), JournalAction::kInstalled);
  run.Write(s.data("twice.fil"), Pattern(40, 15), JournalAction::kInstalled);
  run.Write(s.data("twice.fil"), Pattern(60, 16), JournalAction::kMerged);
}

RunHashes MakeEveryKindOfChangeOnce(const RestoreSite& s, const std::string& keep,
                                    std::map<std::string, EntryState>* before) {
  LayEveryKindOfChange(s);
  *before = s.States();
  RunEveryKindOfChange(s);
  MakeDirectory(keep);
  RefillFolder(s.root, keep);
  return HashesThroughTheRun(s);
}

std::string TempFilesIn(const std::string& folder) {
  std::string found;
  for (const auto& [path, bytes] : FolderSnapshot(folder)) {
    // A path without a slash is compared from its start; 9 is the length of the prefix.
    const std::size_t slash = path.rfind('/');
    if (path.compare(slash == std::string::npos ? 0 : slash + 1, 9, "~kelmtmp.") == 0) found += path + " ";
  }
  return found;
}

RunHashes HashesThroughTheRun(const RestoreSite& s) {
  RunHashes seen;
  // The files on disk give each path's last content; the journal's `before` hashes below add the
  // earlier ones. A path can so have several hashes, and a removed file such as gone.fil is still
  // known.
  for (const auto& [path, bytes] : FolderSnapshot(s.data())) seen[path].insert(HashText(HashBytes(bytes)));
  const std::string runs = RunsDir(s.prog());
  std::vector<JournalEntry> entries;
  FileError error;
  std::string problem;
  EXPECT_EQ(ReadJournal(runs + ListRunFolders(runs).at(0) + "\\" + kJournalName, &entries, &error, &problem),
            JournalRead::kRead);
  const std::string data = FullPath(s.data());
  // Cutting off the data folder's full path and making the rest generic gives the same keys as the
  // snapshot, which the lookup by path relies on.
  for (const JournalEntry& e : entries)
    if (e.before.present) seen[GenericPath(e.path.substr(data.size()))].insert(HashText(e.before.hash));
  return seen;
}

std::string FilesNotAsInTheRun(const RestoreSite& s, const RunHashes& hashes) {
  std::string found;
  for (const auto& [path, bytes] : FolderSnapshot(s.data())) {
    if (path.find("~kelmtmp.") != std::string::npos) continue;
    const auto known = hashes.find(path);
    // A path the run never knew is reported as well as unknown bytes at a known one. Files that
    // are absent are not reported, since only those in the snapshot are visited.
    if (known == hashes.end() || !known->second.count(HashText(HashBytes(bytes)))) found += path + " ";
  }
  return found;
}
