// A restore cannot make things worse: a table of what bad luck and an
// attacker do to a real run (its copies, its journal, the user's files)
// before `kelmdbrestore restore`, each row with the restore's lines, its
// exit code and what must be on the disk after it. After every row, each
// entry's pre-run content is at its path or in a file the restore named.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileio/file_changes.h"
#include "restoretool/restore_tool.h"
#include "fileio/content_hash.h"
#include "fileio/full_path.h"
#include "journal/journal.h"
#include "journal/own_files.h"
#include "fileio/log_value.h"
#include "journal/run_store.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/paths.h"
#include "tests/support/pre_run_content.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

// A real run over the old user's sample ("3 1": merges, backups, reset
// region files), and what its run folder holds.
class Situation {
 public:
  // The installation in `root` "KELM 2D/", and a folder of someone else's
  // beside it, "outside/", with a file in it.
  explicit Situation(const std::string& root) : p_(root + "KELM 2D/"), outside_(root + "outside/secret.txt") {
    const std::string& p = p_;
    MakeDirectory(root + "outside");
    WriteBytes(outside_, "someone else's secret");
    RunLikeTheInstaller(p, LayFreshSampleInstallation(p, SampleScenario::kOldUserCopy));
    const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
    EXPECT_EQ(runs.size(), 1u);
    if (!runs.empty()) runDir_ = RunsDir(p) + runs.front() + "\\";
    FileError error;
    std::string problem;
    EXPECT_EQ(ReadJournal(runDir_ + kJournalName, &entries_, &error, &problem), JournalRead::kRead) << problem;
  }

  const std::string& p() const { return p_; }
  const std::string& outside() const { return outside_; }
  const std::string& runDir() const { return runDir_; }
  const std::vector<JournalEntry>& entries() const { return entries_; }

  // The entry of `action` on the file whose path ends in `tail`.
  JournalEntry Entry(const std::string& tail, JournalAction action) const {
    for (const JournalEntry& e : entries_)
      if (e.action == action && PathEndsWith(e.path, tail, true)) return e;
    ADD_FAILURE() << "no " << JournalActionWord(action) << " entry for " << tail;
    return JournalEntry{};
  }
  std::string CopyOf(const std::string& tail, JournalAction action) const {
    return runDir_ + Entry(tail, action).copyName;
  }

  // Appends a made-up entry, numbered after the run's last, with a correct
  // check, as whoever can write the runs folder can.
  JournalEntry Forged(JournalAction action, const std::string& path) const {
    JournalEntry e;
    e.number = entries_.back().number + 1;
    e.action = action;
    e.path = FullPath(path);
    e.after = HashBytes(ReadBytes(path));
    return e;
  }
  void Append(const JournalEntry& e) const {
    WriteBytes(runDir_ + kJournalName, ReadBytes(runDir_ + kJournalName) + JournalEntryLine(e));
  }
  // Flips a byte in the journal line of `action` on `tail`, past its path.
  void Damage(const std::string& tail, JournalAction action) const {
    const JournalEntry e = Entry(tail, action);
    std::string bytes = ReadBytes(runDir_ + kJournalName);
    const std::size_t at = bytes.find("entry n=" + std::to_string(e.number) + " ");
    ASSERT_NE(at, std::string::npos);
    bytes[bytes.find(" after=", at) + 3] ^= 1;
    WriteBytes(runDir_ + kJournalName, bytes);
  }

 private:
  std::string p_;
  std::string outside_;
  std::string runDir_;
  std::vector<JournalEntry> entries_;
};

// A line the restore must print: its event, the end of its path and its
// reason ("" for none).
struct Said {
  const char* event;
  const char* pathTail;
  const char* reason;
};

struct Row {
  const char* situation;
  std::function<void(const Situation&)> tamper;
  std::vector<Said> lines;
  int exitCode;
  // What must be on the disk after the restore; none when the lines say it.
  std::function<void(const Situation&)> after;
};

bool Printed(const std::string& output, const Said& said) {
  std::size_t start = 0;
  for (std::size_t lf; (lf = output.find('\n', start)) != std::string::npos; start = lf + 1) {
    const std::string line = output.substr(start, lf - start);
    const std::string event = std::string(said.event) + " ";
    LogFields fields;
    if (line.rfind(event, 0) != 0 || !ParseLogFields(line.substr(event.size()), &fields)) continue;
    bool path = false, reason = *said.reason == '\0';
    for (const auto& [key, value] : fields) {
      if (key == "path" && PathEndsWith(value, said.pathTail, true)) path = true;
      if (key == "reason" && value == said.reason) reason = true;
    }
    if (path && reason) return true;
  }
  return false;
}

// Whether the file at `path` holds the bytes of `hash`.
bool Holds(const std::string& path, const ContentHash& hash) {
  ContentHash held;
  FileError error;
  return HashFile(path, &held, &error) && held == hash;
}

// The user's gen_db32.fil before the run is in its backup, which stays.
void MergedFileKeptInItsBackup(const Situation& s) {
  EXPECT_TRUE(Holds(s.p() + "gen_db32.BAK", s.Entry("gen_db32.fil", JournalAction::kMerged).before.hash));
}

// The file outside every folder of the run is as it was.
void OutsideUntouched(const Situation& s) { EXPECT_EQ(ReadBytes(s.outside()), "someone else's secret"); }

// Nothing was acted on: every file the run changed is as the run left it.
void AsTheRunLeftThem(const Situation& s) {
  std::map<std::string, std::optional<ContentHash>> last;
  for (const JournalEntry& e : s.entries())
    if (e.action != JournalAction::kFolderCreated) last[e.path] = e.after;
  for (const auto& [path, after] : last) {
    if (after) EXPECT_TRUE(Holds(path, *after)) << path;
    else EXPECT_FALSE(PathExists(path)) << path;
  }
  OutsideUntouched(s);
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"the merged file's pre-run copy removed",
       [](const Situation& s) { RemoveTree(s.CopyOf("gen_db32.fil", JournalAction::kMerged)); },
       {{"left", "gen_db32.fil", "copy_missing"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       MergedFileKeptInItsBackup},
      {"the merged file's pre-run copy truncated",
       [](const Situation& s) {
         const std::string copy = s.CopyOf("gen_db32.fil", JournalAction::kMerged);
         const std::string bytes = ReadBytes(copy);
         RemoveTree(copy);
         WriteBytes(copy, bytes.substr(0, bytes.size() / 2));
       },
       {{"left", "gen_db32.fil", "copy_changed"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       MergedFileKeptInItsBackup},
      {"the user's file changed since the run, with a backup entry",
       [](const Situation& s) {
         const std::string lib = s.p() + "libs/ml_lib32.fil";
         WriteBytes(lib, ReadBytes(lib) + "edited");
       },
       {{"left", "ml_lib32.fil", "changed_since"}, {"kept", "ml_lib32.BAK", "backup_of_left_file"}},
       1,
       [](const Situation& s) {
         const JournalEntry merged = s.Entry("ml_lib32.fil", JournalAction::kMerged);
         EXPECT_TRUE(Holds(s.p() + "libs/ml_lib32.BAK", merged.before.hash));
         // The rest of the run is put back: the merged shape database is
         // the user's again.
         EXPECT_TRUE(Holds(s.p() + "gen_db32.fil", s.Entry("gen_db32.fil", JournalAction::kMerged).before.hash));
       }},
#ifndef _WIN32
      {"a symbolic link at a user's file, pointing outside",
       [](const Situation& s) {
         const std::string merged = s.p() + "gen_db32.fil";
         RemoveTree(merged);
         ASSERT_EQ(symlink(s.outside().c_str(), merged.c_str()), 0);
         SetWriteTime(s.outside(), 1000);
       },
       {{"left", "gen_db32.fil", "is_link"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       [](const Situation& s) {
         OutsideUntouched(s);
         struct stat st;
         ASSERT_EQ(stat(s.outside().c_str(), &st), 0);
         EXPECT_NE(st.st_mode & 0200, 0u) << "the link's target was made read-only";
         ASSERT_EQ(lstat((s.p() + "gen_db32.fil").c_str(), &st), 0);
         EXPECT_TRUE(S_ISLNK(st.st_mode));
         MergedFileKeptInItsBackup(s);
       }},
      {"the merged file's pre-run copy swapped for a link to the same bytes outside",
       [](const Situation& s) {
         std::string copy = s.CopyOf("gen_db32.fil", JournalAction::kMerged);
         std::replace(copy.begin(), copy.end(), '\\', '/');
         const std::string elsewhere = s.outside() + ".copy";
         WriteBytes(elsewhere, ReadBytes(copy));
         RemoveTree(copy);
         ASSERT_EQ(symlink(elsewhere.c_str(), copy.c_str()), 0);
       },
       {{"left", "gen_db32.fil", "copy_changed"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       MergedFileKeptInItsBackup},
      {"a link named as a temporary file beside a user's file, to a read-only file outside",
       [](const Situation& s) {
         SetReadOnly(s.outside(), true);
         ASSERT_EQ(symlink(s.outside().c_str(), (s.p() + "~kelmtmp.gen_db32.fil.9").c_str()), 0);
       },
       {},
       0,
       [](const Situation& s) {
         OutsideUntouched(s);
         EXPECT_TRUE(IsReadOnly(s.outside())) << "the link's target was made writable";
         EXPECT_TRUE(Holds(s.p() + "gen_db32.fil", s.Entry("gen_db32.fil", JournalAction::kMerged).before.hash));
       }},
#endif
      {"a forged out-of-tree installed entry, with a correct check",
       [](const Situation& s) { s.Append(s.Forged(JournalAction::kInstalled, s.outside())); },
       {{"left", "outside/secret.txt", "outside_run_folders"}},
       1,
       OutsideUntouched},
      {"a forged out-of-tree replaced entry, with its copy planted",
       [](const Situation& s) {
         JournalEntry e = s.Forged(JournalAction::kReplaced, s.outside());
         e.before.present = true;
         e.before.size = 7;
         e.before.hash = HashBytes("planted");
         e.copyName = PreRunCopyName(e.number);
         WriteBytes(s.runDir() + e.copyName, "planted");
         s.Append(e);
       },
       {{"left", "outside/secret.txt", "outside_run_folders"}},
       1,
       OutsideUntouched},
      {"a copy name that leads out of the run folder",
       [](const Situation& s) {
         JournalEntry e = s.Forged(JournalAction::kReplaced, s.p() + "gen_db32.fil");
         e.before.present = true;
         e.before.size = 21;
         e.before.hash = HashBytes("someone else's secret");
         e.copyName = "../../outside/secret.txt";
         s.Append(e);
       },
       {{"left", "gen_db32.fil", "entry_damaged"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       [](const Situation& s) {
         EXPECT_NE(ReadBytes(s.p() + "gen_db32.fil"), ReadBytes(s.outside()));
         OutsideUntouched(s);
         MergedFileKeptInItsBackup(s);
       }},
      {"a damaged line in the middle of the journal",
       [](const Situation& s) { s.Damage("ml_lib32.fil", JournalAction::kMerged); },
       {{"left", "ml_lib32.fil", "entry_damaged"}, {"kept", "ml_lib32.BAK", "backup_of_left_file"}},
       1,
       [](const Situation& s) {
         EXPECT_TRUE(Holds(s.p() + "gen_db32.fil", s.Entry("gen_db32.fil", JournalAction::kMerged).before.hash));
       }},
      {"a damaged complete last line",
       [](const Situation& s) {
         // The run's last line made its last entry (its done line gone).
         const std::string journal = s.runDir() + kJournalName;
         std::string bytes = ReadBytes(journal);
         while (bytes.rfind("done ", bytes.rfind('\n', bytes.size() - 2) + 1) ==
                bytes.rfind('\n', bytes.size() - 2) + 1)
           bytes.erase(bytes.rfind('\n', bytes.size() - 2) + 1);
         WriteBytes(journal, bytes);
         s.Damage("steel_2d.def", JournalAction::kInstalled);
       },
       {{"left", "steel_2d.def", "entry_damaged"}},
       1,
       [](const Situation&) {}},
      {"the journal grown past its limit: damaged as a whole",
       [](const Situation& s) { GrowFile(s.runDir() + kJournalName, kJournalLimit + 1); },
       {},
       3,
       AsTheRunLeftThem},
  };
  return rows;
}

TEST(RestoreAttacks, ARestoreNeverMakesThingsWorse) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.situation);
    TempDir dir;
    const Situation s(dir.path());
    row.tamper(s);
    std::string output;
    const int code = RunRestoreTool({"kelmdbrestore", "restore"}, s.p(),
                                    [&](const std::string& line) { output += line + "\n"; });
    EXPECT_EQ(code, row.exitCode) << output;
    for (const Said& said : row.lines)
      EXPECT_TRUE(Printed(output, said)) << said.event << " " << said.pathTail << " " << said.reason << "\n"
                                         << output;
    if (row.after) row.after(s);
    EXPECT_EQ(PreRunContentNotNamed(s.p(), {output}), "") << output;
  }
}

}  // namespace

namespace {

// A user who edited a merged file after the run keeps the edit and still
// gets the file as it was before the run, checked; nothing is overwritten.
TEST(RestoreAttacks, GetHandsBackALeftFilesPreRunBytes) {
  TempDir dir;
  const Situation s(dir.path());
  const std::string lib = s.p() + "libs/ml_lib32.fil";
  const std::string edited = ReadBytes(lib) + "edited";
  WriteBytes(lib, edited);
  std::string said;
  const auto tool = [&](std::vector<std::string> args) {
    said.clear();
    args.insert(args.begin(), "kelmdbrestore");
    return RunRestoreTool(args, s.p(), [&](const std::string& line) { said += line + "\n"; });
  };
  ASSERT_EQ(tool({"restore"}), 1) << said;
  const ContentHash before = s.Entry("ml_lib32.fil", JournalAction::kMerged).before.hash;
  const std::string beside = s.p() + "libs/ml_lib32.before-run-1.fil";
  EXPECT_EQ(tool({"get", "1", lib}), 0) << said;
  EXPECT_TRUE(Holds(beside, before)) << said;
  EXPECT_EQ(ReadBytes(lib), edited);
  // Never over a file that is there.
  WriteBytes(beside, "the user's own");
  EXPECT_EQ(tool({"get", "1", lib}), 3) << said;
  EXPECT_EQ(ReadBytes(beside), "the user's own");
  // Elsewhere with --to; a copy that no longer holds the bytes gives none.
  EXPECT_EQ(tool({"get", "1", lib, "--to", dir / "mine.fil"}), 0) << said;
  EXPECT_TRUE(Holds(dir / "mine.fil", before));
  WriteBytes(s.CopyOf("ml_lib32.fil", JournalAction::kMerged) , "damaged");
  EXPECT_EQ(tool({"get", "1", lib, "--to", dir / "other.fil"}), 3) << said;
  EXPECT_FALSE(PathExists(dir / "other.fil"));
  // Nothing to get for a file the run made, or did not touch.
  EXPECT_EQ(tool({"get", "1", s.p() + "british32.fil"}), 2) << said;
  EXPECT_EQ(tool({"get", "1", s.p() + "nothing.fil"}), 2) << said;
  EXPECT_EQ(tool({"get", "9", lib}), 2) << said;
}

}  // namespace

namespace {

// The lock holds while its holder lives, even with its file deleted (on
// Windows the held file cannot even be deleted); the commands that only
// read try it without waiting and say that another program is at work.
TEST(RestoreAttacks, TheLockHoldsWithItsFileDeletedAndReadersDoNotWait) {
  TempDir dir;
  const Situation s(dir.path());
  const std::string runs = RunsDir(s.p());
  RunLock run;
  ASSERT_TRUE(run.Acquire(runs, nullptr));
  RemoveFile(runs + kLockName);
  RunLock other;
  FileError error;
  EXPECT_FALSE(other.Acquire(runs, &error));
  EXPECT_TRUE(error.is(ErrorKind::kLocked)) << ErrorText(error);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"restore"}, {"restore", "--dry-run"}, {"show"}, {"list"}, {"get", "1", s.p() + "gen_db32.fil"}}) {
    std::string said;
    std::vector<std::string> line = {"kelmdbrestore"};
    line.insert(line.end(), args.begin(), args.end());
    EXPECT_EQ(RunRestoreTool(line, s.p(), [&](const std::string& l) { said += l + "\n"; }), 3) << args[0] << said;
    EXPECT_NE(said.find("another program"), std::string::npos) << said;
  }
  EXPECT_EQ(Probe(runs + ListRunFolders(runs).front() + "\\" + kRestoreJournalName), Presence::kMissing)
      << "a restore began beside the run";
  run.Release();
  EXPECT_TRUE(other.Acquire(runs, &error)) << ErrorText(error);
}

}  // namespace

namespace {

// A folder this user cannot write: the dry run finds it out as the restore
// would, and both name the folder rather than saying "run it again"; a user
// who can write it then finishes the restore.
TEST(RestoreAttacks, AFolderThatCannotBeWrittenIsNamedAndTheDryRunSaysSo) {
  TempDir dir;
  const Situation s(dir.path());
  std::vector<std::string> outputs;
  const auto restore = [&](std::vector<std::string> args) {
    outputs.emplace_back();
    args.insert(args.begin(), {"kelmdbrestore", "restore"});
    return RunRestoreTool(args, s.p(), [&](const std::string& line) { outputs.back() += line + "\n"; });
  };
  for (const bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry run" : "restore");
    FaultFileOps faults;
    faults.FailOn("CreateFileA", TempFileFor("libs/rspect32.fil"), FaultFileOps::Mode::kFromThenOn,
                  plat::ERROR_ACCESS_DENIED);
    EXPECT_EQ(restore(dry ? std::vector<std::string>{"--dry-run"} : std::vector<std::string>{}), 3) << outputs.back();
    const std::string& said = outputs.back();
    if (dry) {
      EXPECT_TRUE(Printed(said, {"would_fail", "libs", "access_denied"})) << said;
    }
    EXPECT_NE(said.find("who can"), std::string::npos) << said;
    EXPECT_EQ(said.find("run it again"), std::string::npos) << said;
    EXPECT_NE(said.find("folder="), std::string::npos) << said;
  }
  EXPECT_EQ(restore({}), 0) << outputs.back();
  EXPECT_EQ(PreRunContentNotNamed(s.p(), outputs), "");
}

}  // namespace

namespace {

// A restore stopped after it kept a backup, then run again: the second one
// says again what the first left and kept, so that its output alone names
// every pre-run content.
TEST(RestoreAttacks, ARestoreRunAgainNamesWhatTheStoppedOneKept) {
  TempDir dir;
  const Situation s(dir.path());
  RemoveTree(s.CopyOf("gen_db32.fil", JournalAction::kMerged));
  std::string first, second;
  {
    FaultFileOps faults;
    faults.FailOn("MoveFileExA", "kelm2dw.ini", FaultFileOps::Mode::kFromThenOn, plat::ERROR_WRITE_FAULT);
    EXPECT_EQ(RunRestoreTool({"kelmdbrestore", "restore"}, s.p(), [&](const std::string& l) { first += l + "\n"; }),
              3)
        << first;
  }
  EXPECT_TRUE(Printed(first, {"kept", "gen_db32.BAK", "backup_of_left_file"})) << first;
  EXPECT_EQ(RunRestoreTool({"kelmdbrestore", "restore"}, s.p(), [&](const std::string& l) { second += l + "\n"; }),
            1)
      << second;
  EXPECT_TRUE(Printed(second, {"kept", "gen_db32.BAK", "backup_of_left_file"})) << second;
  EXPECT_EQ(PreRunContentNotNamed(s.p(), {second}), "") << second;
  MergedFileKeptInItsBackup(s);
}

}  // namespace

namespace {

// A reset whose region files are already as shipped changes nothing: a run
// again with the same arguments makes no run folder, so repeat runs never
// retire the run that did the real work.
TEST(RestoreAttacks, AResetWithIdenticalRegionFilesIsNoChange) {
  TempDir dir;
  const Situation s(dir.path());
  const std::vector<std::string> before = ListRunFolders(RunsDir(s.p()));
  ASSERT_EQ(before.size(), 1u);
  RunLikeTheInstaller(s.p(), SampleArguments{3, 1});
  EXPECT_EQ(ListRunFolders(RunsDir(s.p())), before);
  const std::string log = ReadBytes(s.p() + "kelmdbconv.log");
  const std::string last = log.substr(log.rfind(" start "));
  EXPECT_NE(last.find("steel_2d.def"), std::string::npos) << last;
  EXPECT_EQ(last.find("removed"), last.find("removed=0")) << last;
}

}  // namespace
