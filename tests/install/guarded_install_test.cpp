// The install transaction's own rules, one situation a row: what is on disk
// before, then the user's file, its backup and the shipped file after, the
// shipped file's fate and the line that says so.
#include "install/guarded_install.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "record/outcome.h"
#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"
#include "tests/support/install_files.h"
#include "tests/support/step_doors.h"

namespace {

// A shipped file, a user's file and their backup in two folders. The files
// hold short texts; a text that starts with "BAD" is malformed.
using Files = InstallFiles;

// The merged content: the shipped text, then the user's, each checked.
bool BuildMerged(const Files& f, ReplacementFile& out, BuildReport& report) {
  // The order fixes the expected bytes: "new" staged and "mine" in place give "newmine". It also
  // means a malformed shipped file is reported before the user's file is looked at.
  for (const std::string* path : {&f.staged, &f.target}) {
    const std::string bytes = ReadBytes(*path);
    // Searching backwards from position 0 can match only at the first character, so this is a
    // prefix test.
    if (bytes.rfind("BAD", 0) == 0) {
      // Both files give the same reason here and only the path tells them apart. The rows below
      // expect kShippedMalformed and kGoes when it is the staged file, kMalformed and kWaits when
      // it is the user's.
      report.trouble = Trouble{*path, Reason::kMalformed, "starts with BAD", FileError{}};
      return false;
    }
    if (!out.Write(bytes.data(), bytes.size())) {
      report.trouble = Trouble{out.tempPath(), Reason::kCopyFailed, "", out.error()};
      return false;
    }
  }
  report.counts.carried = 1;
  return true;
}

enum class Policy { kMerge, kIfNewer };

// Runs one install without a journal through the entry point the policy stands for, so that the
// tests can put the same files through both. Outcomes and fates collect in the caller's report;
// the returned fate is the one for the shipped file.
StagedFate Install(Policy policy, const Files& f, InstallReport& report) {
  const Staging staging = f.staging();
  if (policy == Policy::kIfNewer)
    return InstallIfNewer(UnjournaledFiles(), staging, {f.staged, f.target, f.backup}, false, report);
  return MergeStaged(UnjournaledFiles(), staging, {f.staged, f.target, f.backup},
                     [&] {
                       MergePlan plan;
                       plan.build = [&](ReplacementFile& out, BuildReport& built) { return BuildMerged(f, out, built); };
                       return plan;
                     },
                     report);
}

// The line about the user's file: the last outcome that names it.
const FileOutcome* UserLine(const InstallReport& report, const std::string& target) {
  // Stays null when no outcome names the file. Otherwise it points into the report's own list, so
  // it holds only while the report lives and gains no further outcomes.
  const FileOutcome* line = nullptr;
  // The backup's event is left out, since it may name the same path and would hide what became of
  // the file itself.
  for (const FileOutcome& o : report.outcomes)
    if (o.path == target && o.event != Event::kBackedUp) line = &o;
  return line;
}

// Stand for a state of the disk where a row otherwise gives a file's text, so no test file may
// hold either text as its content.
constexpr const char* kFolder = "<folder>";
constexpr const char* kNone = "<none>";

std::string State(const std::string& path) {
  // The folder test comes first because a folder's path exists too and would go on to be read as a
  // file.
  if (IsDirectory(path)) return kFolder;
  if (!PathExists(path)) return kNone;
  return ReadBytes(path);
}

// One situation and all that must hold after it. The test writes the files from staged and user,
// runs arrange, installs once, then compares the rest of the fields with the disk and the report.
struct Row {
  const char* what;
  Policy policy;
  const char* staged;  // kNone: not there
  const char* user;    // kNone: not there; kFolder: a folder
  // Called after the files are written and while the fault table is in place, just before the
  // install.
  std::function<void(const Files&, FaultFileOps&)> arrange;  // times, flags, faults
  Fate fate;
  Reason cause;
  const char* userAfter;
  const char* backupAfter;
  // Not looked at when staged is kNone, as there was no shipped file to stay.
  bool stagedStays;
  // Not looked at for kNothingStaged, where the report must hold no line at all; the kSkipped in
  // those rows only fills the field.
  Event line;  // the event of the user's file's line
};

// Makes the shipped file the newer one, 200 against 100. Without it a kIfNewer row could end as
// not needed before it reached the fault it is about.
void Newer(const Files& f, FaultFileOps&) {
  SetWriteTime(f.staged, 200);
  SetWriteTime(f.target, 100);
}

TEST(GuardedInstall, EachSituationEndsInOneFateAndSaysIt) {
  const auto none = [](const Files&, FaultFileOps&) {};
  const Row rows[] = {
      {"nothing shipped", Policy::kMerge, kNone, "mine", none, Fate::kNothingStaged, Reason::kNone, "mine", kNone,
       false, Event::kSkipped},
      {"nothing shipped, install if newer", Policy::kIfNewer, kNone, "mine", none, Fate::kNothingStaged,
       Reason::kNone, "mine", kNone, false, Event::kSkipped},
      {"no user's file: installed", Policy::kMerge, "new", kNone, none, Fate::kInstalled, Reason::kNone, "new", kNone,
       false, Event::kInstalled},
      {"merged after the backup", Policy::kMerge, "new", "mine", none, Fate::kMerged, Reason::kNone, "newmine", "mine",
       false, Event::kMerged},
      {"identical: not needed", Policy::kMerge, "same", "same", none, Fate::kNotNeeded, Reason::kNone, "same", kNone,
       false, Event::kKept},
      {"newer and different: replaced after the backup", Policy::kIfNewer, "new", "mine", Newer, Fate::kInstalled,
       Reason::kNone, "new", "mine", false, Event::kReplaced},
      {"not newer: not needed", Policy::kIfNewer, "new", "mine",
       [](const Files& f, FaultFileOps&) {
         // A tie of 100 and 100 is the edge of the rule: equal times do not count as newer, so the
         // differing content stays uninstalled.
         SetWriteTime(f.staged, 100);
         SetWriteTime(f.target, 100);
       },
       Fate::kNotNeeded, Reason::kNone, "mine", kNone, false, Event::kKept},
      {"a read-only user's file is backed up and replaced", Policy::kIfNewer, "new", "mine",
       [](const Files& f, FaultFileOps& faults) {
         Newer(f, faults);
         SetReadOnly(f.target, true);
       },
       Fate::kInstalled, Reason::kNone, "new", "mine", false, Event::kReplaced},
      {"the shipped file is malformed: it goes", Policy::kMerge, "BAD new", "mine", none, Fate::kGoes,
       Reason::kShippedMalformed, "mine", kNone, true, Event::kSkipped},
      {"the user's file is malformed: waits", Policy::kMerge, "new", "BAD mine", none, Fate::kWaits,
       Reason::kMalformed, "BAD mine", kNone, true, Event::kWaits},
      {"the user's file is a folder: waits", Policy::kMerge, "new", kFolder, none, Fate::kWaits, Reason::kIsFolder,
       kFolder, kNone, true, Event::kWaits},
      {"the user's file is a folder, install if newer: waits", Policy::kIfNewer, "new", kFolder, none, Fate::kWaits,
       Reason::kIsFolder, kFolder, kNone, true, Event::kWaits},
      {"the user's file cannot be read: waits", Policy::kMerge, "new", "mine",
       [](const Files&, FaultFileOps& faults) {
         faults.FailOn("GetFileAttributesExA", "user/data.fil", FaultFileOps::Mode::kFromThenOn,
                       plat::ERROR_ACCESS_DENIED);
       },
       Fate::kWaits, Reason::kUnreadable, "mine", kNone, true, Event::kWaits},
      {"the user's file is locked: waits", Policy::kIfNewer, "new", "mine",
       [](const Files& f, FaultFileOps& faults) {
         Newer(f, faults);
         // The fault holds from then on, so that trying again cannot get past the lock; the times
         // are set first so that the install has a reason to touch the file.
         faults.FailOn("CreateFileA", "user/data.fil", FaultFileOps::Mode::kFromThenOn, plat::ERROR_SHARING_VIOLATION);
       },
       Fate::kWaits, Reason::kLocked, "mine", kNone, true, Event::kWaits},
      {"the shipped file is locked: waits", Policy::kMerge, "new", "mine",
       [](const Files&, FaultFileOps& faults) {
         faults.FailOn("CreateFileA", "staging/data.fil", FaultFileOps::Mode::kFromThenOn,
                       plat::ERROR_SHARING_VIOLATION);
       },
       Fate::kWaits, Reason::kLocked, "mine", kNone, true, Event::kWaits},
      {"the backup cannot be taken: nothing replaced, waits", Policy::kIfNewer, "new", "mine",
       [](const Files& f, FaultFileOps& faults) {
         Newer(f, faults);
         // The write that fails is to the backup's temporary file, so nothing ever appears under
         // the backup's own name and the row expects kNone there.
         faults.FailOn("WriteFile", TempFileFor("user/data.BAK"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
       },
       Fate::kWaits, Reason::kNoBackup, "mine", kNone, true, Event::kWaits},
      {"the merged file cannot be written: nothing changes, not even the backup, waits", Policy::kMerge, "new",
       "mine",
       [](const Files&, FaultFileOps& faults) {
         // The merged content is written out in full before the backup is taken. A disk that fills
         // up at this step therefore leaves no backup either, unlike the failed rename in the next
         // row.
         faults.FailOn("WriteFile", TempFileFor("user/data.fil"), FaultFileOps::Mode::kOnce, plat::ERROR_DISK_FULL);
       },
       Fate::kWaits, Reason::kCopyFailed, "mine", kNone, true, Event::kWaits},
      {"the rename after the backup fails: the backup stays, waits", Policy::kMerge, "new", "mine",
       [](const Files&, FaultFileOps& faults) {
         // By this step the backup is complete, so "mine" is expected in both places: the user's
         // file was never replaced, and the backup is not taken away again.
         faults.FailOn("MoveFileExA", "user/data.fil", FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT);
       },
       Fate::kWaits, Reason::kCopyFailed, "mine", "mine", true, Event::kWaits},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const Files f(dir);
    // Compared as strings because the row holds plain pointers, and == on those would compare
    // addresses, not text.
    if (std::string(row.staged) != kNone) WriteBytes(f.staged, row.staged);
    if (std::string(row.user) == kFolder) MakeDirectory(f.target);
    if (std::string(row.user) != kFolder && std::string(row.user) != kNone) WriteBytes(f.target, row.user);
    InstallReport report;
    StagedFate fate;
    {
      // The faults last only as long as this block, so the checks after it read the disk through
      // working operations.
      FaultFileOps faults;
      row.arrange(f, faults);
      fate = Install(row.policy, f, report);
    }
    EXPECT_EQ(fate.fate, row.fate);
    EXPECT_EQ(fate.cause, row.cause);
    EXPECT_EQ(State(f.target), row.userAfter);
    EXPECT_EQ(State(f.backup), row.backupAfter);
    if (std::string(row.staged) != kNone) {
      EXPECT_EQ(PathExists(f.staged), row.stagedStays);
    }
    EXPECT_EQ(ListFolder(dir / "user").find("~kelmtmp"), std::string::npos) << "a temporary file stayed";

    const FileOutcome* line = UserLine(report, f.target);
    // With nothing shipped and no flag to clear, the install must be silent: no outcome and no
    // fate. The checks below need a line, so the row ends here.
    if (row.fate == Fate::kNothingStaged) {
      EXPECT_TRUE(report.outcomes.empty()) << "a line without an event";
      EXPECT_TRUE(report.fates.empty());
      continue;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->event, row.line);
    // Only a shipped file that was not used needs explaining: the line carries the same cause as
    // the fate and names the staged file as the other one.
    if (row.fate == Fate::kWaits || row.fate == Fate::kGoes) {
      EXPECT_EQ(line->reason, row.cause);
      EXPECT_EQ(line->other, f.staged);
    }
    ASSERT_EQ(report.fates.size(), 1u);
    EXPECT_EQ(report.fates[0].fate, row.fate);
    EXPECT_EQ(report.fates[0].staged, f.staged);
  }
}

// No replacement without its backup: whatever single operation fails, the
// user's file is whole (as it was, or replaced with its backup beside it),
// and the shipped file is installed or still staged.
TEST(GuardedInstall, AnyFailingOperationLeavesTheUsersFileWholeAndTheShippedFileInstalledOrStaged) {
  for (const Policy policy : {Policy::kMerge, Policy::kIfNewer}) {
    // Fails the first operation, then the second, and so on, each time on fresh files. If an
    // install made 12 operations, passes 1 to 12 would each hit one and pass 13 none, which ends
    // the loop.
    for (long n = 1;; ++n) {
      SCOPED_TRACE(n);
      TempDir dir;
      const Files f(dir);
      WriteBytes(f.staged, "new");
      WriteBytes(f.target, "mine");
      // kIfNewer replaces only when the shipped file is newer; without these times it would have
      // nothing to do and few operations to fail.
      SetWriteTime(f.staged, 200);
      SetWriteTime(f.target, 100);
      InstallReport report;
      StagedFate fate;
      long faults = 0;
      {
        FaultFileOps ops;
        ops.FailAt(n, FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT);
        fate = Install(policy, f, report);
        // Read before the block ends, as the count goes with the fault table.
        faults = ops.faults();
      }
      const std::string user = ReadBytes(f.target);
      const std::string done = policy == Policy::kMerge ? "newmine" : "new";
      // The file's content decides which promise applies, not the number of the failed operation,
      // since a fault may come after the replacement or not stop it. Anything but the two whole
      // texts fails the test.
      if (user == done) {
        EXPECT_EQ(ReadBytes(f.backup), "mine");
        EXPECT_TRUE(fate.fate == Fate::kMerged || fate.fate == Fate::kInstalled);
      } else {
        EXPECT_EQ(user, "mine");
        EXPECT_TRUE(PathExists(f.staged)) << "the shipped file went unused";
        EXPECT_EQ(fate.fate, Fate::kWaits);
      }
      // Tested last, so that the pass without a fault has its results checked as well.
      if (faults == 0) break;
    }
  }
}

// A user's file whose read-only flag the install cleared says so: on its
// line, or on a line of its own when nothing else was done to it.
TEST(GuardedInstall, AReadOnlyFlagClearedIsSaid) {
  TempDir dir;
  const Files f(dir);
  WriteBytes(f.target, "mine");
  SetReadOnly(f.target, true);
  InstallReport report;
  Install(Policy::kMerge, f, report);  // nothing shipped
  ASSERT_EQ(report.outcomes.size(), 1u);
  EXPECT_EQ(report.outcomes[0].event, Event::kMadeNormal);
  EXPECT_EQ(report.outcomes[0].path, f.target);

  WriteBytes(f.staged, "new");
  // Set again because the first install cleared it.
  SetReadOnly(f.target, true);
  // A report of its own, so that the kMadeNormal line of the first install cannot reach the last
  // check.
  InstallReport merged;
  Install(Policy::kMerge, f, merged);
  const FileOutcome* line = UserLine(merged, f.target);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->event, Event::kMerged);
  bool said = false;
  // Any line that names the file may carry the flag, the backup's included, so all of them are
  // searched and not just the one UserLine picks.
  for (const FileOutcome& o : merged.outcomes) said = said || (o.path == f.target && o.wasReadOnly);
  EXPECT_TRUE(said);
  for (const FileOutcome& o : merged.outcomes) EXPECT_NE(o.event, Event::kMadeNormal);
}

// Attributes belong to the file, not to a name: a user's file with a second
// name elsewhere is merged into a file of its own, the other name keeping
// the old bytes; a read-only one is neither made normal nor replaced, since
// its flag is the other name's too. Its lines say how many names it has.
TEST(GuardedInstall, AUsersFileWithAnotherNameKeepsThatNamesFlagAndBytes) {
  for (const bool readOnly : {false, true}) {
    for (const bool shipped : {true, false}) {
      SCOPED_TRACE(std::string(readOnly ? "read-only" : "writable") + (shipped ? ", shipped" : ", nothing shipped"));
      TempDir dir;
      const Files f(dir);
      if (shipped) WriteBytes(f.staged, "new");
      WriteBytes(f.target, "mine");
      const std::string other = dir / "elsewhere.fil";
      ASSERT_TRUE(plat::CreateHardLinkA(other.c_str(), f.target.c_str()));
      // Set through one name and seen through both, which is why the other name's flag is checked
      // after the install.
      SetReadOnly(f.target, readOnly);
      InstallReport report;
      const StagedFate fate = Install(Policy::kMerge, f, report);
      EXPECT_EQ(ReadBytes(other), "mine");
      EXPECT_EQ(IsReadOnly(other), readOnly);
      const FileOutcome* line = UserLine(report, f.target);
      // The one case of the four with nothing to report: no file to install and no flag that would
      // call for a line.
      if (!shipped && !readOnly) {
        EXPECT_EQ(line, nullptr) << "nothing was done";
        continue;
      }
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->links, 2u);
      if (!readOnly) {
        EXPECT_EQ(fate.fate, Fate::kMerged);
        // The new content arrives as a separate file under the target's name. Writing into the old
        // one would have changed "elsewhere.fil" as well.
        EXPECT_EQ(ReadBytes(f.target), "newmine");
        EXPECT_EQ(ReadBytes(f.backup), "mine");
        continue;
      }
      EXPECT_EQ(line->reason, Reason::kHardLinked);
      // With a shipped file the install is held up and waits; without one there is only the flag
      // left alone, told as kept.
      EXPECT_EQ(line->event, shipped ? Event::kWaits : Event::kKept);
      EXPECT_EQ(fate.fate, shipped ? Fate::kWaits : Fate::kNothingStaged);
      EXPECT_EQ(ReadBytes(f.target), "mine");
      EXPECT_TRUE(IsReadOnly(f.target));
      EXPECT_FALSE(PathExists(f.backup));
      EXPECT_EQ(PathExists(f.staged), shipped);
      for (const FileOutcome& o : report.outcomes) EXPECT_NE(o.event, Event::kMadeNormal);
    }
  }
}

// A comparison that fails reading the shipped file is no verdict that the
// files are the same: the shipped file is not thrown away as not needed.
TEST(GuardedInstall, AFailedReadOfTheShippedFileIsNotTakenAsIdentical) {
  for (const Policy policy : {Policy::kMerge, Policy::kIfNewer}) {
    TempDir dir;
    const Files f(dir);
    // The contents really are the same, so a comparison that could read them would say not needed.
    // The newer time lets kIfNewer get as far as comparing.
    WriteBytes(f.staged, "same");
    WriteBytes(f.target, "same");
    SetWriteTime(f.staged, 200);
    SetWriteTime(f.target, 100);
    InstallReport report;
    StagedFate fate;
    {
      FaultFileOps faults;
      faults.FailOperation("ReadFile", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_READ_FAULT);
      fate = Install(policy, f, report);
    }
    // Which other fate it is stays open; what counts is that the shipped file is still there to be
    // tried again.
    EXPECT_NE(fate.fate, Fate::kNotNeeded);
    EXPECT_TRUE(PathExists(f.staged));
    EXPECT_EQ(ReadBytes(f.target), "same");
  }
}

}  // namespace

// The target does not exist here, so there is no backup or merge, and the rename into place is
// what fails. The error picks the reason: a sharing violation gives kLocked, a full disk
// kCopyFailed. The line and the returned fate must agree on it.
TEST(GuardedInstall, AnInstallWhereNoneThatFailsSaysTheReasonItsFateGives) {
  const struct {
    const char* what;
    plat::DWORD error;
    Reason reason;
  } cases[] = {
      {"the disk is full", plat::ERROR_DISK_FULL, Reason::kCopyFailed},
      {"the file is locked", plat::ERROR_SHARING_VIOLATION, Reason::kLocked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "shipped_2d.def", "shipped");
    InstallReport report;
    StagedFate fate;
    {
      FaultFileOps faults;
      faults.FailOperation("MoveFileExA", 1, FaultFileOps::Mode::kFromThenOn, c.error);
      fate = InstallWhereNone(UnjournaledFiles(), dir / "shipped_2d.def", dir / "my_2d.def", report);
    }
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_EQ(report.outcomes[0].reason, c.reason);
    EXPECT_EQ(fate.fate, Fate::kWaits);
    EXPECT_EQ(fate.cause, c.reason);
  }
}
