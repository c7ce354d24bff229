// Restoring a run: every kind of change put back, bytes, read-only flag and
// time exact; files changed since, and copies missing or changed, left; a
// run that was killed; a restore stopped at any operation and run again;
// the dry run deciding what the restore does while changing nothing.
#include "restore/run_restore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/full_path.h"
#include "fileio/own_file_writes.h"
#include "journal/journal.h"
#include "journal/run_place.h"
#include "fileio/log_value.h"
#include "restore/run_states.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/sweep.h"

namespace {

std::string RunDir(const RestoreSite& s, const std::string& name) { return RunsFolderOf(s.prog()) + name + "\\"; }

RestoreState StateOf(const RestoreSite& s, std::size_t i = 0) {
  const std::vector<RunFolderState> runs = ReadRunStates(RunsFolderOf(s.prog()));
  EXPECT_GT(runs.size(), i);
  EXPECT_TRUE(runs.size() > i && runs[i].known);
  return runs.size() > i ? runs[i].restore : RestoreState::kNotBegun;
}

// What a restore did to each entry, a line each: the fate and the step.
std::string Fates(const RestoreReport& r) {
  std::string text;
  for (const EntryReport& e : r.entries)
    text += std::to_string(e.number) + " " + RestoreStepWord(e.step) +
            (e.fate == EntryFate::kLeft ? std::string(" left ") + LeftReasonWord(e.reason) : "") +
            (e.fate == EntryFate::kFailed ? " failed" : "") + "\n";
  return text;
}

class RunRestore : public ::testing::Test {
 protected:
  TempDir dir_;
  RestoreSite site_{dir_.path()};
};

// The sweeps over every operation of a restore, which take a minute: they
// run beside the rest.
using RestoreFaults = RunRestore;

TEST_F(RunRestore, EveryKindOfChangeIsPutBackExactlyAndTheDryRunForetellsIt) {
  LayEveryKindOfChange(site_);
  const auto before = site_.States();
  RunEveryKindOfChange(site_);
  ASSERT_NE(StateDifferences(before, site_.States()), "");
  const std::string runDir = RunDir(site_, ReadRunStates(RunsFolderOf(site_.prog()))[0].name);

  const auto everything = FolderStates(dir_.path());
  RestoreOptions dry;
  dry.dryRun = true;
  const RestoreReport foretold = RestoreRun(runDir, dry);
  EXPECT_EQ(StateDifferences(everything, FolderStates(dir_.path())), "") << "the dry run changed something";
  EXPECT_EQ(StateOf(site_), RestoreState::kNotBegun);

  const RestoreReport report = RestoreRun(runDir);
  EXPECT_EQ(report.result, RestoreResult::kDone);
  EXPECT_EQ(report.entries.size(), kEveryKindEntries);
  EXPECT_EQ(Fates(foretold), Fates(report));
  EXPECT_EQ(StateDifferences(before, site_.States()), "");
  EXPECT_EQ(StateOf(site_), RestoreState::kRestored);
  // Each kind took its own way back.
  EXPECT_EQ(Fates(report),
            "13 written_back\n12 removed\n11 removed\n10 folder_removed\n9 written_back\n8 removed\n"
            "7 flag_and_time\n6 written_back\n5 flag_and_time\n4 written_back\n3 written_back\n"
            "2 written_back\n1 flag_and_time\n");
}

// A file the restore cannot put back is left as it is; the rest are put back.
TEST_F(RunRestore, FilesThatCannotBePutBackAreLeftAndTheRestIsRestored) {
  struct Case {
    const char* what;
    void (*spoil)(const RestoreSite& s, const std::string& runDir);
    LeftReason reason;
  };
  const Case cases[] = {
      {"changed since the run", [](const RestoreSite& s, const std::string&) { WriteBytes(s.data("a.fil"), "mine"); },
       LeftReason::kChangedSince},
      {"removed since the run", [](const RestoreSite& s, const std::string&) { RemoveTree(s.data("a.fil")); },
       LeftReason::kChangedSince},
      {"copy missing", [](const RestoreSite&, const std::string& run) { RemoveTree(run + "000001"); },
       LeftReason::kCopyMissing},
      {"copy changed", [](const RestoreSite&, const std::string& run) { WriteBytes(run + "000001", "other"); },
       LeftReason::kCopyChanged},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RestoreSite s(dir_ / ("case" + std::to_string(++n) + "/"));
    s.Lay("a.fil", Pattern(100, 1), false, 10);
    s.Lay("b.fil", Pattern(100, 2), true, 20);
    const auto before = s.States();
    {
      HandRun run(s.prog(), 1);
      run.Write(s.data("a.fil"), Pattern(120, 3), JournalAction::kReplaced);
      run.MakeNormal(s.data("b.fil"));
      run.Write(s.data("b.fil"), Pattern(120, 4), JournalAction::kMerged);
      c.spoil(s, run.dir());
    }
    const auto spoiled = s.States();
    std::string said;
    EXPECT_EQ(s.Tool({"restore"}, &said), 1);
    EXPECT_NE(said.find("left path=" + LogValue(FullPath(s.data("a.fil")))), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("reason=") + LeftReasonWord(c.reason)), std::string::npos) << said;
    const auto now = s.States();
    EXPECT_TRUE(now.count("a.fil") == spoiled.count("a.fil") &&
                (!now.count("a.fil") || now.at("a.fil") == spoiled.at("a.fil")))
        << "the file left was touched";
    EXPECT_TRUE(now.count("b.fil") && now.at("b.fil") == before.at("b.fil"));
    EXPECT_EQ(StateOf(s), RestoreState::kPartlyRestored);
    EXPECT_EQ(s.Tool({"restore"}), 2) << "a run partly restored is done with";
  }
}

// A killed run leaves entries without their done line, changes recorded and
// never made, and a torn last line: each file is put back by its hash.
TEST_F(RunRestore, AKilledRunIsPutBackByWhatIsOnDisk) {
  site_.Lay("a.fil", Pattern(100, 1), false, 10);
  site_.Lay("b.fil", Pattern(100, 2), false, 20);
  site_.Lay("c.fil", Pattern(100, 3), true, 30);
  const auto before = site_.States();
  {
    HandRun run(site_.prog(), 1);
    run.Write(site_.data("a.fil"), Pattern(90, 4), JournalAction::kReplaced);
    run.Write(site_.data("b.fil"), Pattern(90, 5), JournalAction::kMerged, HandRun::Made::kUnmarked);
    run.MakeNormal(site_.data("c.fil"), HandRun::Made::kUnmarked);
    run.Write(site_.data("c.fil"), Pattern(90, 6), JournalAction::kReplaced, HandRun::Made::kNotMade);
    run.Write(site_.data("d.fil"), Pattern(90, 7), JournalAction::kInstalled, HandRun::Made::kNotMade);
    run.TearLastLine();
  }
  std::string said;
  EXPECT_EQ(site_.Tool({"restore"}, &said), 0) << said;
  EXPECT_EQ(StateDifferences(before, site_.States()), "");
}

// The restore journal's last line torn by a stop: read as not written, and
// the restore goes on from there.
TEST_F(RunRestore, ATornLastLineOfTheRestoreJournalIsNotWritten) {
  LayEveryKindOfChange(site_);
  const auto before = site_.States();
  RunEveryKindOfChange(site_);
  const std::string runDir = RunDir(site_, ReadRunStates(RunsFolderOf(site_.prog()))[0].name);
  {
    FaultFileOps faults;
    faults.FailOn("MoveFileExA", "kelm.ini", FaultFileOps::Mode::kFromThenOn);
    EXPECT_EQ(RestoreRun(runDir).result, RestoreResult::kFailed);
  }
  RestoreRecord record;
  FileError error;
  std::string problem;
  ASSERT_EQ(ReadRestoreJournal(runDir + kRestoreJournalName, &record, &error, &problem), JournalRead::kRead);
  ASSERT_EQ(record.handled.size(), 9u);
  AppendFile tear;
  ASSERT_TRUE(tear.Open(runDir + kRestoreJournalName) && tear.Write("entry n=4 result=rest") && tear.Close());

  EXPECT_EQ(StateOf(site_), RestoreState::kBegun);
  EXPECT_EQ(site_.Tool({"restore"}), 0);
  EXPECT_EQ(StateDifferences(before, site_.States()), "");
  ASSERT_EQ(ReadRestoreJournal(runDir + kRestoreJournalName, &record, &error, &problem), JournalRead::kRead);
  EXPECT_EQ(record.state, RestoreState::kRestored);
  EXPECT_FALSE(record.tornTail);
  EXPECT_EQ(record.handled.size(), kEveryKindEntries);
}

// Temporary files a killed run left beside its files go, so that a folder
// it made and left one in is removed too.
TEST_F(RunRestore, TemporaryFilesLeftBesideTheFilesAreRemoved) {
  LayEveryKindOfChange(site_);
  // The user's own, though "~kelmtmp.*" matches them as Windows matches:
  // neither is a name the program makes.
  site_.Lay("~kelmtmp", "mine", false, 700);
  site_.Lay("~kelmtmp.notes.txt", "mine", false, 700);
  const auto before = site_.States();
  RunEveryKindOfChange(site_);
  WriteBytes(site_.data("~kelmtmp.merged.fil.1"), "half");
  WriteBytes(site_.data("newdir/~kelmtmp.a.fil.2"), "half");
  std::string said;
  EXPECT_EQ(site_.Tool({"restore"}, &said), 0) << said;
  EXPECT_EQ(StateDifferences(before, site_.States()), "");
  EXPECT_EQ(TempFilesIn(site_.data()), "~kelmtmp.notes.txt ");
}

// A restore stopped by an operation that fails, and every one after it:
// each file is as it was at some point of the run (before it, after it, or
// between two changes of one file), and the next restore puts every one
// back exactly.
TEST_F(RestoreFaults, ARestoreStoppedAtAnyOperationIsFinishedByTheNext) {
  // The run is made once; what it left is copied back for each point.
  const RestoreSite s(dir_ / "site/");
  std::map<std::string, EntryState> preStates;
  const RunHashes seen = MakeEveryKindOfChangeOnce(s, dir_ / "after-run/", &preStates);
  const auto record = RecordOperations([&] { EXPECT_EQ(s.Tool({"restore"}), 0); });
  ASSERT_GT(record.size(), 50u);
  RunSweep("restore of every kind of change, every operation failing from one on", SweepKind::kFail, record,
           [&](long k) {
             RefillFolder(dir_ / "after-run/", s.root);
             int first = 0;
             {
               FaultFileOps faults;
               faults.fastDisk = true;
               faults.FailAt(k, FaultFileOps::Mode::kFromThenOn);
               first = s.Tool({"restore"});
             }
             EXPECT_EQ(FilesNotAsInTheRun(s, seen), "");
             // A restore that failed once its end line was written (its flush
             // failing) leaves nothing to the next.
             int second = 0;
             OnAFastDisk([&] { second = s.Tool({"restore"}); });
             EXPECT_TRUE(first == 0 ? second == 2 : second == 0 || second == 2) << first << " then " << second;
             EXPECT_EQ(StateDifferences(preStates, s.States()), "");
             EXPECT_EQ(TempFilesIn(s.data()), "");
           });
}

}  // namespace

// A journal whose lines pass their checks yet say what the run did not do
// (sealed anew after a change): the run "installed" the user's own file,
// and "replaced" another whose pre-run copy is some other file's. The
// restore does as the journal says, and keeps what it takes away in the run
// folder, so that no bytes are gone for good.
TEST_F(RunRestore, WhatARestoreRemovesOrWritesOverIsKeptInTheRunFolder) {
  site_.Lay("mine.fil", Pattern(80, 21), true, 100);
  site_.Lay("other.fil", Pattern(90, 22), false, 200);
  LocalTime started;
  started.year = 2026, started.month = 12, started.day = 17;
  const std::string runDir = RunDir(site_, RunFolderName(1, started));
  MakeDirectory(runDir);
  WriteBytes(runDir + PreRunCopyName(2), Pattern(70, 23));
  JournalEntry installed;
  installed.number = 1;
  installed.action = JournalAction::kInstalled;
  installed.path = FullPath(site_.data("mine.fil"));
  installed.after = HashBytes(Pattern(80, 21));
  JournalEntry replaced;
  replaced.number = 2;
  replaced.action = JournalAction::kReplaced;
  replaced.path = FullPath(site_.data("other.fil"));
  replaced.before.present = true;
  replaced.before.size = 70;
  replaced.before.hash = HashBytes(Pattern(70, 23));
  replaced.copyName = PreRunCopyName(2);
  replaced.after = HashBytes(Pattern(90, 22));
  WriteBytes(runDir + kJournalName, JournalFolderLine({"program", FullPath(site_.prog()), IdentityOf(site_.prog())}) +
                                        JournalFolderLine({"shape_databases", FullPath(site_.data()), IdentityOf(site_.data())}) +
                                        JournalEntryLine(installed) + JournalEntryLine(replaced));

  EXPECT_EQ(RestoreRun(runDir).result, RestoreResult::kDone);
  EXPECT_FALSE(PathExists(site_.data("mine.fil")));
  EXPECT_EQ(ReadBytes(site_.data("other.fil")), Pattern(70, 23));
  EXPECT_EQ(ReadBytes(runDir + kSetAsidePrefix + "000001"), Pattern(80, 21));
  EXPECT_EQ(ReadBytes(runDir + kSetAsidePrefix + "000002"), Pattern(90, 22));
  EXPECT_FALSE(IsReadOnly(runDir + kSetAsidePrefix + "000001")) << "the kept file's flag is its own";
}
