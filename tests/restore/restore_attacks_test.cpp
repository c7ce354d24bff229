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
#include <filesystem>
#include <functional>
#include <regex>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileio/file_changes.h"
#include "fileio/file_ops.h"
#include "fileio/folder_rights.h"
#include "fileio/path_rules.h"
#include "platform/fileapi.h"
#include "restoretool/restore_tool.h"
#include "fileio/content_hash.h"
#include "fileio/full_path.h"
#include "journal/journal.h"
#include "journal/journal_lines.h"
#include "journal/own_files.h"
#include "fileio/log_value.h"
#include "fileio/path_rules.h"
#include "journal/run_place.h"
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
  // beside it, "outside/", with a file in it. `beforeRun`, when given, is
  // called with both folders once the installation is laid out, before the
  // run.
  explicit Situation(const std::string& root,
                     const std::function<void(const std::string& p, const std::string& outside)>& beforeRun = nullptr)
      : p_(root + "KELM 2D/"), outside_(root + "outside/secret.txt") {
    const std::string& p = p_;
    MakeDirectory(root + "outside");
    WriteBytes(outside_, "someone else's secret");
    const SampleArguments args = LayFreshSampleInstallation(p, SampleScenario::kOldUserCopy);
    if (beforeRun) beforeRun(p, root + "outside/");
    RunLikeTheInstaller(p, args);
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
  // Appends a made-up entry that replaced `path`, with a pre-run copy
  // planted for it.
  void AppendReplacedWithPlantedCopy(const std::string& path) const {
    JournalEntry e = Forged(JournalAction::kReplaced, path);
    e.before.present = true;
    e.before.size = 7;
    e.before.hash = HashBytes("planted");
    e.copyName = PreRunCopyName(e.number);
    WriteBytes(runDir_ + e.copyName, "planted");
    Append(e);
  }
  // Appends a made-up folder line, then a made-up entry in it.
  void AppendUnder(const RunFolderUse& folder, const JournalEntry& e) const {
    WriteBytes(runDir_ + kJournalName,
               ReadBytes(runDir_ + kJournalName) + JournalFolderLine(folder) + JournalEntryLine(e));
  }
  // The journal as a run of the version before wrote it: its folder lines
  // without identities.
  void AsBeforeIdentities() const {
    std::string bytes = ReadBytes(runDir_ + kJournalName), out;
    for (std::size_t start = 0, end; start < bytes.size(); start = end + 2) {
      end = bytes.find("\r\n", start);
      std::string line = bytes.substr(start, end - start);
      if (line.rfind("folder ", 0) == 0)
        line = SealJournalLine(std::regex_replace(line.substr(0, line.rfind(" crc=")),
                                                  std::regex(" volume=[0-9]+ index=[0-9]+"), ""));
      else
        line += "\r\n";
      out += line;
    }
    WriteBytes(runDir_ + kJournalName, out);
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
  // What the user's installation (the program folder `p`) and the folder
  // outside it hold before the run, beyond the sample; none for the sample.
  std::function<void(const std::string& p, const std::string& outside)> beforeRun = nullptr;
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

// The folder outside the installation, with its separator.
std::string OutsideFolder(const Situation& s) { return FolderPart(s.outside()); }

// Gives the file `name` of the installation a second name in the folder
// outside it.
void LinkOutside(const std::string& p, const std::string& outside, const std::string& name) {
  ASSERT_TRUE(plat::CreateHardLinkA((outside + name).c_str(), (p + name).c_str())) << plat::GetLastError();
}

// The user's gen_db32.fil, read-only, with a second name outside: the run
// leaves its flag, which is the other name's too, and so the file, and says
// why; the restore has nothing of it to put back.
void ReadOnlyLinkedFileLeftByTheRun(const Situation& s) {
  const std::string outside = OutsideFolder(s) + "gen_db32.fil";
  EXPECT_TRUE(IsReadOnly(outside)) << "the other name's flag was cleared";
  EXPECT_EQ(ReadBytes(outside), ReadBytes(s.p() + "gen_db32.fil"));
  EXPECT_TRUE(IsReadOnly(s.p() + "gen_db32.fil"));
  for (const JournalEntry& e : s.entries()) EXPECT_FALSE(PathEndsWith(e.path, "gen_db32.fil", true)) << e.path;
  const std::string log = ReadBytes(s.p() + "kelmdbconv.log");
  const std::size_t waits = log.find("waits step=InstallDatabases path=");
  ASSERT_NE(waits, std::string::npos) << log;
  const std::string line = log.substr(waits, log.find('\n', waits) - waits);
  EXPECT_NE(line.find("gen_db32.fil"), std::string::npos) << line;
  EXPECT_NE(line.find(" reason=hard_linked"), std::string::npos) << line;
  EXPECT_NE(line.find(" links=2"), std::string::npos) << line;
}

// Nothing of the run was put back: the merged file is still the run's.
void NothingRestored(const Situation& s) {
  EXPECT_TRUE(Holds(s.p() + "gen_db32.fil", *s.Entry("gen_db32.fil", JournalAction::kMerged).after));
}

#ifndef _WIN32
// The wood folder swapped for a link to someone else's folder beside the
// installation, which holds a copy of the file the run installed there.
void SwapWoodForALink(const Situation& s) {
  const std::string other = FolderPart(s.outside()) + "wood/";
  MakeDirectory(other);
  WriteBytes(other + "wood32.fil", ReadBytes(s.p() + "wood/wood32.fil"));
  RemoveTree(s.p() + "wood");
  ASSERT_EQ(symlink(other.c_str(), (s.p() + "wood").c_str()), 0);
}
#endif

// A folder of the installation replaced by another of the same name,
// holding copies of its files: made before the first goes, so that it is
// another folder to the file system too.
void ReplaceFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path old = NativePath(WithoutTrailingSeparators(folder));
  const fs::path fresh = old.string() + ".fresh";
  fs::create_directory(fresh);
  for (const auto& entry : fs::directory_iterator(old)) fs::copy(entry.path(), fresh / entry.path().filename());
  RemoveTree(old.string());
  fs::rename(fresh, old);
}

// A made-up folder line beyond the run's bounds, with an entry under it
// that would remove the file outside: the journal is damaged as a whole,
// nothing in it is acted on, and each of its files is named.
Row DamagedAsAWhole(const char* situation, const std::function<RunFolderUse(const Situation&)>& folder) {
  return {situation,
          [folder](const Situation& s) { s.AppendUnder(folder(s), s.Forged(JournalAction::kInstalled, s.outside())); },
          {{"left", "outside/secret.txt", "journal_damaged"},
           {"left", "gen_db32.fil", "journal_damaged"},
           {"left", "wood/wood32.fil", "journal_damaged"}},
          3,
          [](const Situation& s) {
            OutsideUntouched(s);
            NothingRestored(s);
          }};
}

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
      {"the wood folder swapped for a link to someone else's folder holding a file of the same name",
       SwapWoodForALink,
       {{"left", "wood/wood32.fil", "folder_changed"}},
       1,
       [](const Situation& s) {
         EXPECT_TRUE(PathExists(FolderPart(s.outside()) + "wood/wood32.fil")) << "the other folder's file went";
         OutsideUntouched(s);
       }},
      {"a journal from before folders had identities, the wood folder swapped for a link",
       [](const Situation& s) {
         s.AsBeforeIdentities();
         SwapWoodForALink(s);
       },
       {{"left", "wood/wood32.fil", "is_link"}, {"restored", "libs/ml_lib32.fil", ""}},
       1,
       [](const Situation& s) {
         EXPECT_TRUE(PathExists(FolderPart(s.outside()) + "wood/wood32.fil")) << "the other folder's file went";
       }},
#endif
      {"the wood folder replaced by another folder of the same name",
       [](const Situation& s) { ReplaceFolder(s.p() + "wood"); },
       {{"left", "wood/wood32.fil", "folder_changed"}},
       1,
       [](const Situation& s) { EXPECT_TRUE(PathExists(s.p() + "wood/wood32.fil")); }},
      {"an entry in a sibling folder whose name starts with a run folder's (libs and libs2)",
       [](const Situation& s) {
         const std::string sibling = WithoutTrailingSeparators(s.p()) + "2/";
         MakeDirectory(sibling);
         WriteBytes(sibling + "secret.txt", "someone else's secret");
         s.Append(s.Forged(JournalAction::kInstalled, sibling + "secret.txt"));
       },
       {{"left", "KELM 2D2/secret.txt", "outside_run_folders"}},
       1,
       [](const Situation& s) {
         EXPECT_EQ(ReadBytes(WithoutTrailingSeparators(s.p()) + "2/secret.txt"), "someone else's secret");
       }},
      DamagedAsAWhole("a forged second program folder line, with an entry under it",
                      [](const Situation& s) {
                        const std::string folder = FolderPart(s.outside());
                        return RunFolderUse{"program", folder, IdentityOf(folder)};
                      }),
      DamagedAsAWhole("a forged root folder line, with an entry under it",
                      [](const Situation& s) {
                        const std::string root = PathRoot(FullPath(s.outside()));
                        return RunFolderUse{"wood_databases", root, IdentityOf(root)};
                      }),
      {"a forged out-of-tree installed entry, with a correct check",
       [](const Situation& s) { s.Append(s.Forged(JournalAction::kInstalled, s.outside())); },
       {{"left", "outside/secret.txt", "outside_run_folders"}},
       1,
       OutsideUntouched},
      {"a forged out-of-tree replaced entry, with its copy planted",
       [](const Situation& s) { s.AppendReplacedWithPlantedCopy(s.outside()); },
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
      {"a read-only user's file with a second name outside the installation",
       ReadOnlyLinkedFileLeftByTheRun,
       {},
       0,
       [](const Situation& s) {
         const std::string outside = OutsideFolder(s) + "gen_db32.fil";
         EXPECT_TRUE(IsReadOnly(outside)) << "the other name's flag was cleared";
         EXPECT_EQ(ReadBytes(outside), ReadBytes(s.p() + "gen_db32.fil"));
         EXPECT_TRUE(IsReadOnly(s.p() + "gen_db32.fil"));
       },
       [](const std::string& p, const std::string& outside) {
         LinkOutside(p, outside, "gen_db32.fil");
         SetReadOnly(p + "gen_db32.fil", true);
       }},
      {"the merged file made read-only and given a second name outside since",
       [](const Situation& s) {
         LinkOutside(s.p(), OutsideFolder(s), "gen_db32.fil");
         SetReadOnly(s.p() + "gen_db32.fil", true);
       },
       {{"left", "gen_db32.fil", "hard_linked"}, {"kept", "gen_db32.BAK", "backup_of_left_file"}},
       1,
       [](const Situation& s) {
         const std::string outside = OutsideFolder(s) + "gen_db32.fil";
         EXPECT_TRUE(IsReadOnly(outside)) << "the other name's flag was cleared";
         EXPECT_TRUE(Holds(outside, *s.Entry("gen_db32.fil", JournalAction::kMerged).after));
         EXPECT_EQ(ReadBytes(outside), ReadBytes(s.p() + "gen_db32.fil"));
         MergedFileKeptInItsBackup(s);
       }},
      {"a file the run made normal, given a second name outside since",
       [](const Situation& s) {
         ASSERT_EQ(s.Entry("canada32.fil", JournalAction::kMadeNormal).action, JournalAction::kMadeNormal);
         LinkOutside(s.p(), OutsideFolder(s), "canada32.fil");
       },
       {{"restored", "canada32.fil", ""}},
       0,
       [](const Situation& s) {
         // The user's file is read-only again, in a file of its own; the
         // other name keeps its own flag and the bytes.
         const std::string outside = OutsideFolder(s) + "canada32.fil";
         EXPECT_FALSE(IsReadOnly(outside)) << "the other name was made read-only";
         EXPECT_TRUE(IsReadOnly(s.p() + "canada32.fil"));
         EXPECT_EQ(ReadBytes(outside), ReadBytes(s.p() + "canada32.fil"));
         EXPECT_TRUE(Holds(s.p() + "canada32.fil", s.Entry("canada32.fil", JournalAction::kMadeNormal).before.hash));
       },
       [](const std::string& p, const std::string&) { SetReadOnly(p + "canada32.fil", true); }},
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
    const Situation s(dir.path(), row.beforeRun);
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
  // With the last-write time the file had before the run, not the time of
  // writing.
  const FileTimeStamp beforeTime = s.Entry("ml_lib32.fil", JournalAction::kMerged).before.lastWriteTime;
  ASSERT_NE(beforeTime, Inspect(lib).lastWrite);
  const std::string beside = s.p() + "libs/ml_lib32.before-run-1.fil";
  EXPECT_EQ(tool({"get", "1", lib}), 0) << said;
  EXPECT_TRUE(Holds(beside, before)) << said;
  EXPECT_EQ(Inspect(beside).lastWrite, beforeTime);
  EXPECT_EQ(ReadBytes(lib), edited);
  // Never over a file that is there.
  WriteBytes(beside, "the user's own");
  EXPECT_EQ(tool({"get", "1", lib}), 3) << said;
  EXPECT_EQ(ReadBytes(beside), "the user's own");
  // Elsewhere with --to; a copy that no longer holds the bytes gives none.
  EXPECT_EQ(tool({"get", "1", lib, "--to", dir / "mine.fil"}), 0) << said;
  EXPECT_TRUE(Holds(dir / "mine.fil", before));
  EXPECT_EQ(Inspect(dir / "mine.fil").lastWrite, beforeTime);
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

// The lines of kelmdbrestore's answer to `args`, and its exit code.
struct Answer {
  int code = 0;
  std::string said;
};

Answer Tool(const Situation& s, std::vector<std::string> args) {
  Answer a;
  args.insert(args.begin(), "kelmdbrestore");
  a.code = RunRestoreTool(args, s.p(), [&](const std::string& line) { a.said += line + "\n"; });
  return a;
}

// The `get=` of the line `event` on the file whose path ends in `tail`;
// "" when it gives none.
std::string GetOn(const std::string& said, const std::string& event, const std::string& tail) {
  std::size_t start = 0;
  for (std::size_t lf; (lf = said.find('\n', start)) != std::string::npos; start = lf + 1) {
    const std::string line = said.substr(start, lf - start);
    LogFields fields;
    if (line.rfind(event + " ", 0) != 0 || !ParseLogFields(line.substr(event.size() + 1), &fields)) continue;
    std::string path, get;
    for (const auto& [key, value] : fields) {
      if (key == "path") path = value;
      if (key == "get") get = value;
    }
    if (PathEndsWith(path, tail, true)) return get;
  }
  ADD_FAILURE() << "no " << event << " line for " << tail << "\n" << said;
  return "";
}

// The `get=` show gives for the change of `action` on `tail`.
std::string ShownGet(const Situation& s, const std::string& tail, JournalAction action) {
  return GetOn(Tool(s, {"show"}).said, ChangeWord(action), tail);
}

// An entry outside the run's folders is none of the run's: the restore
// leaves it, show offers no `get` for it, and `get` writes nothing of it,
// beside it or elsewhere.
TEST(RestoreAttacks, GetActsOnlyInsideTheRunsFolders) {
  TempDir dir;
  const Situation s(dir.path());
  s.AppendReplacedWithPlantedCopy(s.outside());
  const Answer restored = Tool(s, {"restore"});
  EXPECT_TRUE(Printed(restored.said, {"left", "outside/secret.txt", "outside_run_folders"})) << restored.said;
  EXPECT_EQ(GetOn(restored.said, "left", "outside/secret.txt"), "");
  EXPECT_EQ(ShownGet(s, "outside/secret.txt", JournalAction::kReplaced), "");
  const Answer beside = Tool(s, {"get", "1", s.outside()});
  EXPECT_EQ(beside.code, 3) << beside.said;
  EXPECT_FALSE(PathExists(FolderPart(s.outside()) + "secret.before-run-1.txt"));
  const Answer named = Tool(s, {"get", "1", s.outside(), "--to", dir / "mine.txt"});
  EXPECT_EQ(named.code, 3) << named.said;
  EXPECT_FALSE(PathExists(dir / "mine.txt"));
  OutsideUntouched(s);
}

// `get --to` never writes into the runs folder, a run folder or a staging
// folder, nor through a link to one: a `restore` journal or a `running`
// marker made there would stop the next restore, or every status.
TEST(RestoreAttacks, GetNeverWritesIntoTheProgramsOwnFolders) {
  TempDir dir;
  const Situation s(dir.path());
  const std::string lib = s.p() + "libs/ml_lib32.fil";
  WriteBytes(lib, ReadBytes(lib) + "edited");
  const std::string runs = RunsDir(s.p());
  std::vector<std::string> refused = {runs + "running", s.runDir() + kRestoreJournalName,
                                      s.p() + "temp_databases\\ml_lib32.fil"};
#ifndef _WIN32
  ASSERT_EQ(symlink(NativePath(WithoutTrailingSeparators(runs)).c_str(), (dir / "runs").c_str()), 0);
  refused.push_back(dir / "runs/running");
#endif
  for (const std::string& to : refused) {
    SCOPED_TRACE(to);
    MakeDirectory(s.p() + "temp_databases");
    const Answer a = Tool(s, {"get", "1", lib, "--to", to});
    EXPECT_EQ(a.code, 3) << a.said;
    EXPECT_FALSE(PathExists(to)) << a.said;
  }
  EXPECT_EQ(Tool(s, {"status"}).said.find("restore_stopped"), std::string::npos);
  EXPECT_EQ(Tool(s, {"restore"}).code, 1);
  EXPECT_EQ(Tool(s, {"get", "1", lib, "--to", dir / "mine.fil"}).code, 0);
  EXPECT_TRUE(Holds(dir / "mine.fil", s.Entry("ml_lib32.fil", JournalAction::kMerged).before.hash));
}

// A run folder that is another folder now: the restore leaves its files,
// and `get` hands their bytes from before the run only to a file the user
// names, as the restore's and show's `get=` say.
TEST(RestoreAttacks, AChangedFolderIsLeftWithAGetToANamedFile) {
  TempDir dir;
  const Situation s(dir.path());
  ReplaceFolder(s.p() + "libs");
  const std::string lib = s.p() + "libs/ml_lib32.fil";
  const Answer restored = Tool(s, {"restore"});
  EXPECT_EQ(restored.code, 1) << restored.said;
  EXPECT_TRUE(Printed(restored.said, {"left", "libs/ml_lib32.fil", "folder_changed"})) << restored.said;
  const std::string offered = ShownGet(s, "libs/ml_lib32.fil", JournalAction::kMerged);
  // The name is quoted for the shell as the path is.
  const std::size_t to = offered.find(" --to ");
  ASSERT_NE(to, std::string::npos) << offered;
  EXPECT_NE(offered.find("ml_lib32.before-run-1.fil", to), std::string::npos) << offered;
  EXPECT_EQ(GetOn(restored.said, "left", "libs/ml_lib32.fil"), offered);
  EXPECT_EQ(Tool(s, {"get", "1", lib}).code, 3);
  EXPECT_FALSE(PathExists(s.p() + "libs/ml_lib32.before-run-1.fil"));
  EXPECT_EQ(Tool(s, {"get", "1", lib, "--to", dir / "ml_lib32.before-run-1.fil"}).code, 0);
  EXPECT_TRUE(Holds(dir / "ml_lib32.before-run-1.fil", s.Entry("ml_lib32.fil", JournalAction::kMerged).before.hash));
  EXPECT_EQ(PreRunContentNotNamed(s.p(), {restored.said}), "") << restored.said;
}

// A run folder outside the program folder is known by its identity alone:
// a journal that records it is put back; one written before journals
// recorded identities names it by its path alone, so its files are left.
TEST(RestoreAttacks, AFolderOutsideTheProgramFolderIsKnownByItsIdentityAlone) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "with its identity" : "a journal from before identities");
    TempDir dir;
    const std::string wood = dir / "wood/";
    MakeDirectory(wood);
    const Situation s(dir.path(), [&](const std::string& p, const std::string&) {
      std::string ini = ReadBytes(p + "kelm2dw.ini");
      ini.replace(ini.find("WOODPATH=wood"), std::string("WOODPATH=wood").size(), "WOODPATH=" + wood);
      WriteBytes(p + "kelm2dw.ini", ini);
    });
    ASSERT_TRUE(PathExists(wood + "wood32.fil"));
    if (!recorded) s.AsBeforeIdentities();
    const Answer restored = Tool(s, {"restore"});
    EXPECT_EQ(restored.code, recorded ? 0 : 1) << restored.said;
    EXPECT_EQ(PathExists(wood + "wood32.fil"), !recorded) << restored.said;
    EXPECT_EQ(Printed(restored.said, {"left", "wood/wood32.fil", "folder_changed"}), !recorded) << restored.said;
    EXPECT_EQ(PreRunContentNotNamed(s.p(), {restored.said}), "") << restored.said;
  }
}

// A folder setting that names a root, with nothing staged for it: the run
// changes nothing there, so its journal records no such folder, and the
// run is put back whole.
TEST(RestoreAttacks, ARootFolderSettingIsNoRunFolder) {
  TempDir dir;
  const std::string root = PathRoot(FullPath(dir.path()));
  const Situation s(dir.path(), [&](const std::string& p, const std::string&) {
    std::string ini = ReadBytes(p + "kelm2dw.ini");
    ini.replace(ini.find("DESIGNLISTPATH="), std::string("DESIGNLISTPATH=").size(), "DESIGNLISTPATH=" + root);
    WriteBytes(p + "kelm2dw.ini", ini);
    RemoveTree(p + "temp_rlists");
  });
  JournalContents contents;
  FileError error;
  ASSERT_EQ(ReadJournalContents(s.runDir() + kJournalName, &contents, &error), JournalRead::kRead);
  for (const RunFolderUse& f : contents.folders) EXPECT_FALSE(IsRootFolder(f.path)) << f.what << " " << f.path;
  EXPECT_EQ(contents.foldersProblem, "");
  const Answer restored = Tool(s, {"restore"});
  EXPECT_EQ(restored.code, 0) << restored.said;
  EXPECT_EQ(PreRunContentNotNamed(s.p(), {restored.said}), "") << restored.said;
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

namespace {

// Whoever else may write the runs folder or a run folder could have written
// what a restore acts on: `restore`, its dry run and `get` refuse, naming
// the folder and who, and change nothing, until someone who has checked it
// gives --trust-runs-folder.
TEST(RestoreAttacks, ARunsFolderOthersMayWriteIsRefusedUntilTrusted) {
  for (const bool runFolder : {false, true}) {
    SCOPED_TRACE(runFolder ? "the run folder" : "the runs folder");
    TempDir dir;
    const Situation s(dir.path());
    const std::string folder = runFolder ? s.runDir() : RunsDir(s.p());
    const std::string merged = ReadBytes(s.p() + "gen_db32.fil");
    const std::string lib = s.p() + "libs/ml_lib32.fil";
    std::vector<std::string> outputs;
    const auto tool = [&](std::vector<std::string> args) {
      outputs.emplace_back();
      args.insert(args.begin(), "kelmdbrestore");
      return RunRestoreTool(args, s.p(), [&](const std::string& line) { outputs.back() += line + "\n"; });
    };
    {
      FaultFileOps faults;
      faults.OthersMayWrite(NamePart(WithoutTrailingSeparators(folder)), "user mallory");
      for (const std::vector<std::string>& args :
           std::vector<std::vector<std::string>>{{"restore"}, {"restore", "--dry-run"}, {"get", "1", lib}}) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_EQ(tool(args), 3) << outputs.back();
        const std::string& said = outputs.back();
        EXPECT_TRUE(Printed(said, {"refused", runFolder ? "" : "kelmdbconv.runs/", "writable_by_others"})) << said;
        EXPECT_NE(said.find(" path=" + LogValue(folder) + " "), std::string::npos) << said;
        EXPECT_NE(said.find("writable_by=\"user mallory\""), std::string::npos) << said;
        EXPECT_NE(said.find("--trust-runs-folder"), std::string::npos) << said;
        EXPECT_EQ(said.find("restored "), std::string::npos) << said;
      }
      EXPECT_EQ(ReadBytes(s.p() + "gen_db32.fil"), merged);
      EXPECT_FALSE(PathExists(s.p() + "libs/ml_lib32.before-run-1.fil"));
      EXPECT_EQ(Probe(s.runDir() + kRestoreJournalName), Presence::kMissing);
      // Once checked, trusted.
      EXPECT_EQ(tool({"get", "1", lib, "--trust-runs-folder"}), 0) << outputs.back();
      EXPECT_EQ(tool({"restore", "--trust-runs-folder"}), 0) << outputs.back();
    }
    EXPECT_TRUE(Holds(s.p() + "gen_db32.fil", s.Entry("gen_db32.fil", JournalAction::kMerged).before.hash));
    EXPECT_EQ(PreRunContentNotNamed(s.p(), outputs), "");
  }
}

// The folders a run makes pass that check whatever the umask, and so does a
// runs folder an earlier version made as the system makes a folder; the
// restore then needs no word of trust.
TEST(RestoreAttacks, TheFoldersARunMakesHaveNoOtherWriters) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "a runs folder an earlier version made" : "the folders the run made");
    TempDir dir;
#ifndef _WIN32
    const mode_t before = umask(earlier ? 022 : 0);
#endif
    const Situation s(dir.path(), [&](const std::string& p, const std::string&) {
      if (earlier) {
        ASSERT_TRUE(CreateFolder(WithoutTrailingSeparators(RunsDir(p))));
      }
    });
#ifndef _WIN32
    umask(before);
#endif
    for (const std::string& folder : {RunsDir(s.p()), s.runDir()}) {
      std::string others = "unset";
      FileError error;
      EXPECT_TRUE(OtherWritersOf(folder, s.p(), &others, &error)) << folder << " " << ErrorText(error);
      EXPECT_EQ(others, "") << folder;
    }
    std::string said;
    EXPECT_EQ(RunRestoreTool({"kelmdbrestore", "restore"}, s.p(), [&](const std::string& l) { said += l + "\n"; }), 0)
        << said;
    EXPECT_EQ(PreRunContentNotNamed(s.p(), {said}), "") << said;
  }
}

}  // namespace
