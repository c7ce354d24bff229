// The run's journal over whole runs of the samples: every change to a user's
// file (its name, bytes, flags and times) has its entry and pre-run copy on
// the disk first, the entries say
// what the run did, a journal that cannot be written stops the changes, one
// program at a time, and the last five run folders kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "convert/run_log.h"
#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/full_path.h"
#include "journal/journal.h"
#include "journal/run_folder.h"
#include "journal/run_journal.h"
#include "journal/run_store.h"
#include "platform/temp_names.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

// A path as the comparisons key it: absolute (against the run's current
// folder, the program folder), generic, folded.
std::string Key(const std::string& path) { return GenericPath(FullPath(path), true); }

// The one run folder the run made, with its separator.
std::string OnlyRunFolder(const std::string& programDir) {
  const std::vector<std::string> runs = ListRunFolders(RunsDir(programDir));
  EXPECT_EQ(runs.size(), 1u);
  return runs.empty() ? std::string() : RunsDir(programDir) + runs.front() + "\\";
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
    lines.push_back(bytes.substr(start, lf - start));
  return lines;
}

std::vector<JournalEntry> EntriesOf(const std::string& runFolder) {
  std::vector<JournalEntry> entries;
  FileError error;
  std::string problem;
  EXPECT_EQ(ReadJournal(runFolder + kJournalName, &entries, &error, &problem), JournalRead::kRead) << problem;
  return entries;
}

// Whether a path is the user's: not the runs folder, a staging folder, a
// temporary file or the log.
bool IsUsersPath(const std::string& programDir, const std::string& path) {
  const std::string key = Key(path);
  for (const char* notUsers : {"kelmdbconv.runs", "temp_databases", "temp_rlists", "temp_lclists"}) {
    const std::string folder = Key(programDir + notUsers);
    if (key == folder || key.compare(0, folder.size() + 1, folder + "/") == 0) return false;
  }
  const std::string name = key.substr(key.rfind('/') + 1);
  return !plat::IsTempName(name) && name != "kelmdbconv.log" && name != "kelmdbconv.old.log";
}

// Whether `call` changes the user's file or folder `key`: any call that may
// change what is on the disk and names it, as its first path or, for a
// rename, either: its rename, deletion or creation, an open for writing and
// the writes, times and flags through that handle, its flags by name. Two
// calls name it without changing it: the hard link that makes its pre-run
// copy, which only adds a name to its bytes, and a flag call that finds
// nothing to clear (`clearsFlags` false), which the door makes on every
// file it readies.
bool Changes(const FaultFileOps::Call& call, const std::string& key, bool clearsFlags) {
  if (!call.changesDisk || call.paths.empty()) return false;
  if (call.operation == "CreateHardLinkA") return false;
  if (call.operation == "SetFileAttributesA" && !clearsFlags) return false;
  if (call.operation == "MoveFileExA")
    return Key(call.paths[0]) == key || (call.paths.size() > 1 && Key(call.paths[1]) == key);
  return Key(call.paths[0]) == key;
}

// The flags that making a file normal clears.
constexpr plat::DWORD kClearedFlags =
    plat::FILE_ATTRIBUTE_READONLY | plat::FILE_ATTRIBUTE_HIDDEN | plat::FILE_ATTRIBUTE_SYSTEM;

// How links behave: allowed, or refused as on another volume or on FAT.
struct LinkCase {
  const char* name;
  plat::DWORD refusal;  // 0: links are made
};
const LinkCase kLinkCases[] = {
    {"links", 0},
    {"another-volume", plat::ERROR_NOT_SAME_DEVICE},
    {"fat", plat::ERROR_INVALID_FUNCTION},
};

}  // namespace

TEST(RunJournal, EachChangeComesAfterItsEntryAndPreRunCopyAreOnTheDisk) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    // A read-only settings file, so that a flag is cleared too.
    if (Probe(p + "kelm2dw.ini") == Presence::kFile) SetReadOnly(p + "kelm2dw.ini", true);
    std::vector<FaultFileOps::Call> calls;
    std::set<std::size_t> clearsFlags;  // the flag calls that find a flag to clear
    {
      FaultFileOps ops;
      ops.beforeEachCall = [&](const FaultFileOps::Call& call) {
        if (call.operation != "SetFileAttributesA" || call.paths.empty()) return;
        plat::WIN32_FILE_ATTRIBUTE_DATA data;
        if (ops.base().GetFileAttributesExA(call.paths[0].c_str(), plat::GetFileExInfoStandard, &data) &&
            (data.dwFileAttributes & kClearedFlags) != 0)
          clearsFlags.insert(ops.calls_made().size() - 1);
      };
      sample.Run();
      calls = ops.calls_made();
    }
    sample.ExpectResult();
    CurrentFolder here(p);
    const std::string run = OnlyRunFolder(p);
    const std::vector<JournalEntry> entries = EntriesOf(run);
    ASSERT_FALSE(entries.empty());
    const std::string journal = Key(run + kJournalName);
    const std::string runKey = Key(run.substr(0, run.size() - 1));

    // The journal's lines in the order written: which line each entry is.
    std::map<std::uint64_t, std::size_t> lineOf;
    std::size_t lines = 0;
    for (const std::string& line : SplitLines(ReadBytes(run + kJournalName))) {
      if (line.rfind("entry n=", 0) == 0) lineOf[std::stoull(line.substr(8))] = lines;
      ++lines;
    }

    // Walk the calls: the journal's writes and flushes, the run folder's
    // flushes, the copies made in it, and the changes to user files.
    std::size_t written = 0, flushed = 0;
    long folderFlushedAt = -1;
    std::map<std::string, long> copyMadeAt;
    std::map<std::string, std::uint64_t> lastEntryFor;  // written before the call
    std::set<std::uint64_t> checked;
    for (long i = 0; i < static_cast<long>(calls.size()); ++i) {
      const FaultFileOps::Call& call = calls[i];
      const std::string first = call.paths.empty() ? std::string() : Key(call.paths[0]);
      if (call.operation == "WriteFile" && first == journal) {
        for (const auto& [n, line] : lineOf) {
          if (line != written) continue;
          const JournalEntry& e = entries[n - 1];
          lastEntryFor[Key(e.path)] = n;
          if (!e.copyName.empty()) {
            const std::string copy = Key(run + e.copyName);
            ASSERT_EQ(copyMadeAt.count(copy), 1u) << "entry " << n << ": its copy is made before it";
            EXPECT_GT(folderFlushedAt, copyMadeAt[copy]) << "entry " << n << ": its copy's name is flushed first";
          }
        }
        ++written;
        continue;
      }
      if (call.operation == "FlushFileBuffers" && first == journal) flushed = written;
      if (call.operation == "FlushFolder" && first == runKey) folderFlushedAt = i;
      if (call.operation == "CreateHardLinkA" && !call.paths.empty()) copyMadeAt[first] = i;
      if (call.operation == "MoveFileExA" && call.paths.size() > 1 && Key(call.paths[1]).rfind(runKey + "/", 0) == 0)
        copyMadeAt[Key(call.paths[1])] = i;

      // A staged file the run keeps, rebuilds or makes normal changes only
      // after its entry is on the disk.
      bool staged = false;
      for (const std::string& path : call.paths) {
        const std::string key = Key(path);
        const auto entered = lastEntryFor.find(key);
        if (IsUsersPath(p, path) || entered == lastEntryFor.end() ||
            !Changes(call, key, clearsFlags.count(static_cast<std::size_t>(i)) != 0))
          continue;
        EXPECT_GT(flushed, lineOf[entered->second]) << call.operation << " " << path << " before its entry's flush";
        checked.insert(entered->second);
        staged = true;
        break;
      }
      if (staged) continue;
      for (const std::string& path : call.paths) {
        const std::string key = Key(path);
        if (!Changes(call, key, clearsFlags.count(static_cast<std::size_t>(i)) != 0) || !IsUsersPath(p, path))
          continue;
        const auto entered = lastEntryFor.find(key);
        ASSERT_NE(entered, lastEntryFor.end()) << call.operation << " " << path << " without an entry before it";
        if (call.operation == "SetFileAttributesA") {
          EXPECT_EQ(entries[entered->second - 1].action, JournalAction::kMadeNormal)
              << path << ": its flags cleared under another entry";
        }
        EXPECT_GT(flushed, lineOf[entered->second]) << call.operation << " " << path << " before its entry's flush";
        checked.insert(entered->second);
        break;
      }
    }
    EXPECT_EQ(written, lines) << "one write for each line of the journal";
    for (const JournalEntry& e : entries)
      EXPECT_TRUE(checked.count(e.number)) << "entry " << e.number << " " << JournalActionWord(e.action) << " "
                                           << e.path << ": its change is not among the calls";
  }
}

TEST(RunJournal, EntriesSayWhatTheRunChangedAndKeepThePreRunBytes) {
  for (const LinkCase& links : kLinkCases) {
    for (SampleScenario scenario : AllSampleScenarios()) {
      SCOPED_TRACE(std::string(links.name) + " " + ScenarioName(scenario));
      const SampleInstallation sample(scenario);
      const std::string& p = sample.programDir();
      const auto before = WithoutRunRecords(FolderStates(p));
      {
        FaultFileOps ops;
        if (links.refusal) ops.FailOperation("CreateHardLinkA", 1, FaultFileOps::Mode::kFromThenOn, links.refusal);
        sample.Run();
      }
      sample.ExpectResult();
      const auto after = WithoutRunRecords(FolderStates(p));
      CurrentFolder here(p);
      const std::string run = OnlyRunFolder(p);
      const std::vector<JournalEntry> entries = EntriesOf(run);
      // The run folder keeps the run's log block, whole.
      const std::string copy = ReadBytes(run + kRunLogCopyName), log = ReadBytes(p + kRunLogName);
      ASSERT_FALSE(copy.empty());
      EXPECT_EQ(log.substr(log.size() - std::min(log.size(), copy.size())), copy);
      EXPECT_EQ(LastRunLogBlock(copy).size(), LastRunLogBlock(log).size());

      std::map<std::string, const JournalEntry*> last;  // the last entry for each path
      for (const JournalEntry& e : entries) {
        EXPECT_TRUE(e.done) << e.path;
        last[Key(e.path)] = &e;
        const bool copies = e.before.present && e.action != JournalAction::kMadeNormal;
        EXPECT_EQ(!e.copyName.empty(), copies) << e.path;
        if (!e.copyName.empty()) {
          ContentHash copy;
          ASSERT_TRUE(HashFile(run + e.copyName, &copy, nullptr)) << e.path;
          EXPECT_EQ(copy, e.before.hash) << e.path << ": the pre-run copy holds the bytes before the change";
        }
      }
      // Every user's file or folder the run changed has an entry, and its
      // last entry's `after` is what is there now.
      std::set<std::string> changed;
      for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        if (was == before.end() || was->second != state) changed.insert(path);
      }
      for (const auto& [path, state] : before)
        if (!after.count(path)) changed.insert(path);
      for (const std::string& path : changed) {
        if (!IsUsersPath(p, p + path)) continue;
        const auto e = last.find(Key(p + path));
        ASSERT_NE(e, last.end()) << path << " changed without an entry";
        const auto now = after.find(path);
        if (now == after.end() || now->second.folder) {
          EXPECT_FALSE(e->second->after) << path;
        } else {
          ASSERT_TRUE(e->second->after) << path;
          EXPECT_EQ(*e->second->after, HashBytes(now->second.bytes)) << path;
        }
      }
    }
  }
}

TEST(RunJournal, AJournalThatCannotBeWrittenStopsTheChangesAndTheirFilesWait) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const SampleInstallation sample(scenario);
    const std::string& p = sample.programDir();
    // The runs folder's name is taken by a file: no run folder can be made.
    WriteBytes(p + kRunFoldersName, "not a folder");
    const auto before = WithoutRunRecords(FolderStates(p));
    sample.Run();
    // No user's file changed; a shipped file identical to the user's went.
    const auto after = WithoutRunRecords(FolderStates(p));
    for (const auto& [path, state] : before) {
      if (!IsUsersPath(p, p + path)) continue;
      const auto now = after.find(path);
      EXPECT_TRUE(now != after.end() && now->second == state) << path;
    }
    for (const auto& [path, state] : after) EXPECT_TRUE(before.count(path)) << path;
    const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + kRunLogName));
    bool said = false, waits = false;
    for (const LogLine& line : block) {
      said = said || (line.event == "journal" && line.Field("reason") == "no_journal");
      waits = waits || (line.event == "waits" && line.Field("reason") == "no_journal");
      EXPECT_NE(line.event, "installed");
      EXPECT_NE(line.event, "merged");
    }
    EXPECT_TRUE(said);
    EXPECT_TRUE(waits);
    EXPECT_EQ(block.back().Field("result"), "incomplete");

    // Once the runs folder can be made, the next run does what was waiting.
    RemoveTree(p + kRunFoldersName);
    sample.Run();
    sample.ExpectResult();
  }
}

TEST(RunJournal, AJournalThatFailsPartWayLetsNoLaterChangeThrough) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    for (long n : {1L, 2L, 5L}) {
      SCOPED_TRACE(std::string(ScenarioName(scenario)) + " write " + std::to_string(n));
      const SampleInstallation sample(scenario);
      const std::string& p = sample.programDir();
      const auto before = WithoutRunRecords(FolderStates(p));
      {
        FaultFileOps ops;
        ops.FailOn("WriteFile", kJournalName, FaultFileOps::Mode::kFromThenOn, plat::ERROR_DISK_FULL, n);
        sample.Run();
      }
      CurrentFolder here(p);
      const std::vector<JournalEntry> entries = EntriesOf(OnlyRunFolder(p));
      // Entries and done marks are written alike: the n-th write fails.
      EXPECT_LT(entries.size(), static_cast<std::size_t>(n));
      std::set<std::string> entered;
      for (const JournalEntry& e : entries) entered.insert(Key(e.path));
      const auto after = WithoutRunRecords(FolderStates(p));
      for (const auto& [path, state] : after) {
        const auto was = before.find(path);
        if ((was == before.end() || was->second != state) && IsUsersPath(p, p + path)) {
          EXPECT_EQ(entered.count(Key(p + path)), 1u) << path << " changed without an entry";
        }
      }
    }
  }
}

TEST(RunJournal, ARunThatFindsAnotherAtWorkChangesNothing) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  RunLock other;
  ASSERT_TRUE(other.Acquire(RunsDir(p), nullptr));
  const auto before = FolderStates(p);
  {
    FaultFileOps ops;  // its waits are counted, not slept
    sample.Run();
    EXPECT_GT(ops.sleptMs(), 0);
  }
  EXPECT_EQ(StateDifferences(WithoutRunRecords(before), WithoutRunRecords(FolderStates(p))), "");
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + kRunLogName));
  ASSERT_GE(block.size(), 3u);
  EXPECT_EQ(block[1].event, "stopped");
  EXPECT_EQ(block[1].Field("reason"), "locked");
  EXPECT_EQ(block.back().Field("result"), "stopped");

  other.Release();
  sample.Run();
  sample.ExpectResult();
}

TEST(RunJournal, TheLastFiveRunFoldersAreKeptAndARunThatChangesNothingMakesNone) {
  // Reset mode replaces the region default files that are not as shipped:
  // the user edits one before every run.
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string& p = sample.programDir();
  // Beside the run folders, things no step's search or removal may touch;
  // and a temporary file a stopped run left, which the next run removes.
  const std::string runs = RunsDir(p);
  MakeDirectory(p + kRunFoldersName);
  // "~kelmtmp" is no temporary file's name, though "~kelmtmp.*" matches it.
  for (const char* name : {"a_2d.def", "~kelmtmp.x.1", "notes.txt", "~kelmtmp"}) WriteBytes(runs + name, name);
  MakeDirectory(runs + "000099-2026-not-a-run");
  for (int i = 1; i <= 7; ++i) {
    if (i > 1) WriteBytes(p + "steel_2d.def", "the user's edit " + std::to_string(i));
    sample.Run();
    const std::vector<std::string> folders = ListRunFolders(runs);
    ASSERT_EQ(folders.size(), std::min(i, 5));
    RunFolderId newest, oldest;
    ASSERT_TRUE(ParseRunFolderName(folders.front(), &newest));
    ASSERT_TRUE(ParseRunFolderName(folders.back(), &oldest));
    EXPECT_EQ(newest.runNumber, static_cast<std::uint32_t>(i));
    EXPECT_EQ(oldest.runNumber, static_cast<std::uint32_t>(std::max(1, i - 4)));
  }
  for (const char* name : {"a_2d.def", "notes.txt", "~kelmtmp"}) EXPECT_EQ(ReadBytes(runs + name), name);
  EXPECT_FALSE(PathExists(runs + "~kelmtmp.x.1"));
  EXPECT_TRUE(PathExists(runs + "000099-2026-not-a-run"));

  const SampleInstallation still(SampleScenario::kFirstInstall);
  still.Run();
  ASSERT_EQ(ListRunFolders(RunsDir(still.programDir())).size(), 1u);
  still.Run();  // nothing left to do
  EXPECT_EQ(ListRunFolders(RunsDir(still.programDir())).size(), 1u);
}

// Folders named as run folders but numbered above the last a run may take
// (as a run numbered at the top of the range once left them, run after
// run): numbering goes on from the real runs, every run names them and none
// is ever counted, so no real run is retired for them. A folder with the
// last number itself leaves no number: the run changes nothing it would
// journal, says so, and takes no number from below.
TEST(RunJournal, FoldersNumberedAboveTheLastAreNeitherNumberedFromNorCountedNorRetired) {
  const SampleInstallation sample(SampleScenario::kOldUserCopy);
  const std::string& p = sample.programDir();
  const std::string runs = RunsDir(p);
  MakeDirectory(p + kRunFoldersName);
  const std::vector<std::string> high = {"4294967294-20261217-091402", "4294967295-20261217-091500",
                                         "4294967295-20261217-091600", "4294967295-20261217-091700",
                                         "2147483648-20261217-091402"};
  for (const std::string& name : high) MakeDirectory(runs + name);
  std::set<std::uint32_t> numbers;
  for (int i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    if (i > 1) WriteBytes(p + "steel_2d.def", "the user's edit " + std::to_string(i));
    sample.Run();
    const std::vector<std::string> folders = ListRunFolders(runs);
    ASSERT_EQ(folders.size(), std::min(i, 5));
    RunFolderId newest;
    ASSERT_TRUE(ParseRunFolderName(folders.front(), &newest));
    EXPECT_EQ(newest.runNumber, static_cast<std::uint32_t>(i));
    EXPECT_TRUE(numbers.insert(newest.runNumber).second) << "a number taken twice";
    for (const std::string& name : high) EXPECT_TRUE(PathExists(runs + name)) << name;
    std::set<std::string> skipped;
    for (const LogLine& line : LastRunLogBlock(ReadBytes(p + kRunLogName))) {
      if (line.event == "skipped" && line.Field("reason") == "run_number_does_not_fit")
        skipped.insert(line.Field("path").substr(line.Field("path").find_last_of("\\/") + 1));
      if (line.event == "retired") {
        for (const std::string& name : high) EXPECT_EQ(line.Field("path").find(name), std::string::npos);
      }
    }
    EXPECT_EQ(skipped, std::set<std::string>(high.begin(), high.end()));
  }

  const std::string last = "2147483647-20261217-091402";
  MakeDirectory(runs + last);
  const std::vector<std::string> before = ListRunFolders(runs);
  WriteBytes(p + "steel_2d.def", "the user's last edit");
  sample.Run();
  EXPECT_EQ(ListRunFolders(runs), before) << "no folder made, none retired";
  EXPECT_EQ(ReadBytes(p + "steel_2d.def"), "the user's last edit");
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + kRunLogName));
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.front().Field("run"), std::to_string(std::uint64_t{kLastRunNumber} + 1));
  bool named = false, waits = false;
  for (const LogLine& line : block) {
    named = named || (line.event == "skipped" && PathEndsWith(line.Field("path"), last, true) &&
                      line.Field("reason") == "run_number_does_not_fit");
    waits = waits || (line.event == "waits" && line.Field("reason") == "no_journal");
  }
  EXPECT_TRUE(named);
  EXPECT_TRUE(waits);
}

TEST(RunJournal, AMarkerLeftByAStoppedRunIsReportedByTheNext) {
  const SampleInstallation sample(SampleScenario::kFirstInstall);
  const std::string& p = sample.programDir();
  const std::string runs = RunsDir(p);
  MakeDirectory(p + kRunFoldersName);
  RunningMarker stopped;
  stopped.runNumber = 41;
  stopped.started = LocalTime{2026, 12, 16, 9, 14, 2, 0};
  ASSERT_TRUE(WriteRunningMarker(runs, stopped));

  sample.Run();
  sample.ExpectResult();
  EXPECT_FALSE(PathExists(runs + kRunningName)) << "the run's own marker goes after its log block";
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + kRunLogName));
  ASSERT_GE(block.size(), 2u);
  EXPECT_EQ(block[1].event, "interrupted");
  EXPECT_EQ(block[1].Field("run"), "41");
  EXPECT_EQ(block[1].Field("started"), "2026-12-16 09:14:02");

  // A run that ends leaves no marker for the next to report.
  sample.Run();
  for (const LogLine& line : LastRunLogBlock(ReadBytes(p + kRunLogName))) EXPECT_NE(line.event, "interrupted");
}

TEST(RunJournal, TheNumbersTriedEndAtTheLastARunMayTake) {
  LocalTime started;
  started.year = 2026, started.month = 12, started.day = 17, started.hour = 9, started.minute = 14, started.second = 2;
  struct Case {
    const char* name;
    std::vector<std::string> folders, files;  // in the runs folder beforehand
    std::string made;                         // the run's folder; "" none
    std::vector<std::string> listed;          // the run folders afterwards, but for the one made
  };
  const Case cases[] = {
      {"the next number is the last", {"2147483646-20261217-091402"}, {}, "2147483647-20261217-091402",
       {"2147483646-20261217-091402"}},
      {"the next number is taken by a file", {"2147483640-20261217-091402"}, {"2147483641-20261217-091402"},
       "2147483642-20261217-091402", {"2147483640-20261217-091402"}},
      // Every number left is taken: the run makes no folder rather than
      // one numbered below the runs before it, or above the last.
      {"the numbers left are taken by files", {"2147483645-20261217-091402"},
       {"2147483646-20261217-091402", "2147483647-20261217-091402"}, "", {"2147483645-20261217-091402"}},
      {"a folder has the last number", {"2147483647-20261217-091402"}, {}, "", {"2147483647-20261217-091402"}},
      // Numbers above the last are passed over, however many runs they
      // stopped before: numbering goes on after the highest that fits.
      {"folders numbered above the last",
       {"000007-20261217-091402", "4294967294-20261217-091402", "4294967295-20261217-091402",
        "4294967295-20261217-091403", "2147483648-20261217-091402"},
       {}, "000008-20261217-091402", {"000007-20261217-091402"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string runs = dir / "kelmdbconv.runs/";
    MakeDirectory(runs);
    for (const std::string& name : c.folders) MakeDirectory(runs + name);
    for (const std::string& name : c.files) WriteBytes(runs + name, "a file");
    RunJournal journal(runs, started);
    std::uint64_t number = 0;
    const FileError entered = journal.Enter(JournalAction::kInstalled, dir / "new.fil", HashBytes("new"), &number);
    journal.Close();
    EXPECT_EQ(journal.folderName(), c.made);
    EXPECT_EQ(entered.none(), !c.made.empty());
    std::vector<std::string> expected = c.listed;
    if (!c.made.empty()) expected.insert(expected.begin(), c.made);
    EXPECT_EQ(ListRunFolders(runs), expected);
    for (const std::string& name : c.folders) EXPECT_TRUE(PathExists(runs + name)) << name;
  }
}

// A runs folder that cannot be read whole (its search refused at the start,
// or stopped part way) would number the run as if the kept runs were not
// there: a second run 1 beside the first. The journal takes no entry then,
// so no change is made, and no folder.
TEST(RunJournal, ARunsFolderThatCannotBeReadWholeTakesNoEntry) {
  LocalTime started;
  started.year = 2026, started.month = 12, started.day = 18, started.hour = 9, started.minute = 40;
  const struct {
    const char* operation;
    plat::DWORD error;
  } cases[] = {{"FindFirstFileA", plat::ERROR_ACCESS_DENIED}, {"FindNextFileA", plat::ERROR_READ_FAULT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const TempDir dir;
    const std::string runs = dir / "kelmdbconv.runs/";
    MakeDirectory(runs);
    MakeDirectory(runs + "000001-20261217-091402");
    MakeDirectory(runs + "000002-20261217-091500");
    FaultFileOps faults;
    faults.FailOn(c.operation, "kelmdbconv.runs/*", FaultFileOps::Mode::kOnce, c.error);
    RunJournal journal(runs, started);
    std::uint64_t number = 0;
    const FileError entered = journal.Enter(JournalAction::kInstalled, dir / "new.fil", HashBytes("new"), &number);
    journal.Close();
    EXPECT_TRUE(entered.is(ErrorKind::kNoJournal));
    EXPECT_EQ(entered.code, c.error);
    EXPECT_EQ(journal.folderName(), "");
    EXPECT_EQ(ListRunFolders(runs), (std::vector<std::string>{"000002-20261217-091500", "000001-20261217-091402"}));
  }
}
