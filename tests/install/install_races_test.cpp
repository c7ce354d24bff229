// A user who writes a file while the install is at work: between the
// install's look and its rename, or between the backup's read and the
// replacement. The fault layer's hook writes the file at that moment; the
// user's bytes are never overwritten without a backup, and the journal's
// hash of the file is that of its pre-run copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "install/guarded_install.h"
#include "journal/journal.h"
#include "journal/run_journal.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/install_files.h"
#include "tests/support/step_doors.h"

namespace {

using Files = InstallFiles;

// The merged content: the shipped text, then the user's.
MergePlan Concatenate(const Files& f) {
  MergePlan plan;
  plan.build = [&f](ReplacementFile& out, BuildReport& report) {
    const std::string bytes = ReadBytes(f.staged) + ReadBytes(f.target);
    report.counts.carried = 1;
    return out.Write(bytes.data(), bytes.size());
  };
  return plan;
}

bool IsRenameTo(const FaultFileOps::Call& call, const std::string& file) {
  return call.operation == "MoveFileExA" && call.paths.size() > 1 && PathEndsWith(call.paths[1], file, true);
}

struct WhereNoneCase {
  const char* what;
  std::function<StagedFate(const Files&, InstallReport&)> install;
  Fate fate;  // the shipped file's, once the user's file turned up
};

// Where the user had no file, one that turns up just before the shipped
// file's copy takes its name is not replaced: it has no backup. A staged
// shipped file waits for the next run.
TEST(InstallRaces, AUsersFileThatTurnsUpBeforeTheRenameIsNotOverwritten) {
  const WhereNoneCase cases[] = {
      {"merge",
       [](const Files& f, InstallReport& r) {
         return MergeStaged(UnjournaledFiles(), f.staging(), {f.staged, f.target, f.backup},
                            [&] { return Concatenate(f); }, r);
       },
       Fate::kWaits},
      {"install if newer",
       [](const Files& f, InstallReport& r) {
         return InstallIfNewer(UnjournaledFiles(), f.staging(), {f.staged, f.target, f.backup}, false, r);
       },
       Fate::kWaits},
      {"install where none",
       [](const Files& f, InstallReport& r) { return InstallWhereNone(UnjournaledFiles(), f.staged, f.target, r); },
       Fate::kNotNeeded},
  };
  for (const WhereNoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Files f(dir);
    WriteBytes(f.staged, "shipped");
    bool turnedUp = false;
    InstallReport report;
    StagedFate fate;
    {
      FaultFileOps ops;
      ops.beforeEachCall = [&](const FaultFileOps::Call& call) {
        if (turnedUp || !IsRenameTo(call, "user/data.fil")) return;
        turnedUp = true;
        WriteBytes(f.target, "the user's, made meanwhile");
      };
      fate = c.install(f, report);
    }
    ASSERT_TRUE(turnedUp) << "no rename to the user's file";
    EXPECT_EQ(ReadBytes(f.target), "the user's, made meanwhile");
    EXPECT_EQ(fate.fate, c.fate);
    EXPECT_EQ(ReadBytes(f.staged), "shipped") << "the shipped file went";
    EXPECT_EQ(TempFilesIn(dir.path()), "");
  }
}

// A user's file rewritten at the same size, its last-write time put back
// (as a tool that keeps times does), after the backup read it and before
// the merged file takes its place: the hash the backup's read gave is no
// longer the file's, and the entry must not take it. Its hash is that of
// its pre-run copy, so that a restore can put back what was there. A file
// left alone is not read again for its entry.
TEST(InstallRaces, AFileRewrittenAfterItsBackupGetsTheHashOfItsPreRunCopy) {
  for (const bool rewrite : {true, false}) {
    SCOPED_TRACE(rewrite ? "rewritten" : "left alone");
    TempDir dir;
    const Files f(dir);
    WriteBytes(f.staged, "shipped");
    WriteBytes(f.target, "mine, as the backup reads it");
    SetWriteTime(f.target, 100);
    const std::string runs = dir / "kelmdbconv.runs/";
    MakeDirectory(runs);
    bool built = false;
    long readsAfter = 0;  // reads of the user's file once the merged file is complete
    InstallReport report;
    std::string runFolder;
    {
      RunJournal journal(runs, LocalTime{2026, 12, 17, 9, 14, 2, 0});
      UserFiles files(journal);
      FaultFileOps ops;
      // The merged file is complete (its flush): the user writes.
      ops.beforeEachCall = [&](const FaultFileOps::Call& call) {
        if (call.paths.empty()) return;
        if (built && call.operation == "ReadFile" && PathEndsWith(call.paths[0], "user/data.fil", true)) ++readsAfter;
        if (built || call.operation != "FlushFileBuffers" ||
            call.paths[0].find("~kelmtmp.data.fil") == std::string::npos)
          return;
        built = true;
        if (!rewrite) return;
        WriteBytes(f.target, "MINE, AS THE BACKUP READS IT");
        SetWriteTime(f.target, 100);
      };
      EXPECT_EQ(MergeStaged(files, f.staging(), {f.staged, f.target, f.backup}, [&] { return Concatenate(f); }, report)
                    .fate,
                Fate::kMerged);
      journal.Close();
      runFolder = journal.folder();
    }
    ASSERT_TRUE(built) << "the merged file was never flushed";
    if (!rewrite) {
      EXPECT_EQ(readsAfter, 0) << "the entry read the file again rather than take its backup's hash";
    }
    ASSERT_FALSE(runFolder.empty());
    std::vector<JournalEntry> entries;
    FileError error;
    std::string problem;
    ASSERT_EQ(ReadJournal(runFolder + kJournalName, &entries, &error, &problem), JournalRead::kRead) << problem;
    bool found = false;
    for (const JournalEntry& e : entries) {
      if (e.action != JournalAction::kMerged || !PathEndsWith(e.path, "user/data.fil", true)) continue;
      found = true;
      ASSERT_FALSE(e.copyName.empty());
      EXPECT_EQ(HashText(e.before.hash), HashText(HashBytes(ReadBytes(runFolder + e.copyName))))
          << "the entry's hash is not its pre-run copy's";
    }
    EXPECT_TRUE(found) << "no merged entry for the user's file";
  }
}

}  // namespace
