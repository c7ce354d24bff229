// No user data lost, whatever happens during a run.
//
// For each sample installation the whole run is made once to record its file
// operations, then once for every k with the k-th operation failing (once;
// and from k on, every operation), and once with the run stopped dead at the
// k-th operation, as a killed process or a power cut would stop it (at each
// point that leaves a disk of its own: see tests/support/sweep.h). After each run: every record the user's databases and
// libraries held is in the user's copy or in its backup, every user file is
// well-formed, the settings file holds its old or its new bytes, and no
// temporary file is left (after a stop one may be; the next run removes it
// and must reach the state of a clean run, backups aside). After a single
// failure the next run must reach that state too: a shipped file that a run
// could not install because an operation failed stays staged for it.
//
// The run's log is left out of every comparison: every run appends to it,
// and a run stopped while writing it may leave its last line unfinished.
// After the next run, the log must be well-formed, its last block whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "formats/name_table.h"
#include "journal/run_store.h"
#include "record/result_record.h"
#include "platform/wildcard.h"
#include "tests/posix/stopped_at.h"
#include "tests/support/sweep.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/library_fixture.h"
#include "tests/support/log_key_types.h"
#include "tests/support/paths.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/shape_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

std::string Folded(std::string name) {
  name = name.substr(0, name.find('\0'));
  for (char& c : name) c = plat::FoldCase(c);
  return name;
}

// The newest run folder's record, where the run wrote one, is believed,
// and says what the run's block in the log says, where the log has it: its
// result, and its waiting files and failed operations. "" when so.
std::string ResultRecordProblems(const std::string& p) {
  const std::vector<std::string> runs = ListRunFolders(RunsDir(p));
  if (runs.empty()) return "";
  ResultRecord record;
  std::string why;
  switch (ReadResultRecord(RunsDir(p) + runs.front() + "/", 0, &record, &why)) {
    case ResultRecordRead::kMissing: return "";
    case ResultRecordRead::kRefused: return "the record of " + runs.front() + " is not believed: " + why;
    case ResultRecordRead::kRead: break;
  }
  const std::vector<LogLine> block = LastRunLogBlock(ReadBytes(p + "kelmdbconv.log"));
  if (block.empty() || block.front().Field("run") != std::to_string(record.runNumber) || block.back().event != "end")
    return "";
  const LogLine& end = block.back();
  const std::string said = end.Field("result") + " " + end.Field("waiting") + " " + end.Field("failed");
  const bool incomplete = record.result.result == "incomplete";
  const std::string recorded = record.result.result + " " +
                               (incomplete ? std::to_string(record.result.waiting) + " " +
                                                 std::to_string(record.result.failed)
                                           : std::string(" "));
  return said == recorded ? "" : "the record says \"" + recorded + "\", the log's end line \"" + said + "\"";
}

// The record names a user file holds; false when it is not well-formed.
bool RecordNames(const std::string& bytes, UserFile::Kind kind, std::set<std::string>* names) {
  names->clear();
  if (kind == UserFile::kShapeDatabase) {
    const ShapeContents c = DecodeShapeFile(bytes);
    if (!c.hasHeader || c.trailingBytes != 0 || c.rows.size() != static_cast<std::size_t>(std::max(0, c.count)))
      return false;
    for (const ShapeRow& row : c.rows) names->insert(Folded(row.name));
    return true;
  }
  // The library decoders report a malformed file as a test failure; count
  // the failures they add.
  const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  if (kind == UserFile::kMovingLoads) {
    for (const MovingLoad& m : DecodeMovingLoadLibrary(bytes)) names->insert(Folded(m.name));
  } else {
    for (const Spectrum& s : DecodeSpectraLibrary(bytes)) names->insert(Folded(s.name));
  }
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == before;
}

std::string TempFilesBelow(const Snapshot& files) {
  std::string found;
  for (const auto& [path, bytes] : files) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.rfind("~kelmtmp.", 0) == 0) found += path + " ";
  }
  return found;
}

bool IsBackup(const std::string& path) {
  std::string p = path;
  for (char& c : p) c = plat::FoldCase(c);
  auto ends = [&](const std::string& t) { return p.size() >= t.size() && p.compare(p.size() - t.size(), t.size(), t) == 0; };
  return ends(".bak") || ends("_backup.fil");
}

Snapshot WithoutBackups(Snapshot files) {
  for (auto it = files.begin(); it != files.end();) it = IsBackup(it->first) ? files.erase(it) : std::next(it);
  return files;
}

struct Sample {
  SampleScenario scenario;
  SampleArguments args;
  Snapshot before;       // the installation as the installer left it
  Snapshot cleanResult;  // what a run without faults leaves
  // Each shipped file a clean run installs, merges or finds not needed, and
  // the user's file it goes to (both folded, relative to the program folder).
  std::map<std::string, std::string> shippedTo;
};

// A path from the log or a snapshot, relative to the program folder `p`
// (or to `outside`, when not empty and the path is below it), with '/' and
// folded letters.
std::string Key(const std::string& path, const std::string& p, const std::string& outside = "") {
  if (!outside.empty()) {
    const std::string below = RelativePath(path, outside);
    if (below != GenericPath(path, true)) return below;
  }
  return RelativePath(path, p);
}

// Where each shipped file went in the last block of a clean run's log.
std::map<std::string, std::string> ShippedTo(const std::string& log, const std::string& p,
                                             const std::string& outside) {
  std::map<std::string, std::string> to;
  for (const LogLine& line : LastRunLogBlock(log)) {
    const std::string from = line.Has("from") ? line.Field("from") : line.Field("shipped");
    if (from.empty() || !line.Has("path")) continue;
    if (line.event == "installed" || line.event == "replaced" || line.event == "merged" || line.event == "kept")
      to[Key(from, p, outside)] = Key(line.Field("path"), p, outside);
  }
  return to;
}

class WholeRunFaults : public ::testing::Test {
 protected:
  // The program folder. Always the same folder, so that the settings file
  // spells the program folder alike in every run.
  std::string Folder() const { return dir_ / "KELM 2D/"; }

  // With outside_ set, the sample's library, wood and list folders lie
  // outside the program folder, in Outside() under the same names, and the
  // settings send the run there by full paths: a temporary file left there
  // shows only in a snapshot that takes them in.
  bool outside_ = false;
  std::string Outside() const { return dir_ / "user data/"; }
  std::string OutsideTemplate() const { return dir_ / "template outside/"; }

  void SendFoldersOutside(const std::string& p) {
    std::filesystem::remove_all(Outside());
    MakeDirectory(Outside());
    std::string settings = ReadBytes(p + "kelm2dw.ini");
    for (const char* folder : {"libs", "wood", "lists"})
      std::filesystem::rename(p + folder, Outside() + folder);
    for (const auto& [line, to] : std::map<std::string, std::string>{{"WOODPATH=wood", "WOODPATH=" + Outside() + "wood"},
                                                                    {"MLPATH=libs", "MLPATH=" + Outside() + "libs"},
                                                                    {"SPECTRAPATH=libs\\", "SPECTRAPATH=" + Outside() + "libs\\"},
                                                                    {"LCPATH=lists\\LC", "LCPATH=" + Outside() + "lists\\LC"}}) {
      const std::size_t at = settings.find("\r\n" + line + "\r\n");
      ASSERT_NE(at, std::string::npos) << line;
      settings.replace(at + 2, line.size(), to);
    }
    WriteBytes(p + "kelm2dw.ini", settings);
  }

  // Every file of the sample: the program folder's and, with outside_, the
  // outside folder's (no name is in both).
  Snapshot Snap(const std::string& p) const {
    Snapshot files = FolderSnapshot(p);
    if (outside_)
      for (const auto& [path, bytes] : FolderSnapshot(Outside())) files[path] = bytes;
    return files;
  }

  // Lays the sample out once, keeps it as a template, and makes the clean
  // run that every point is checked against; then lays it out again.
  Sample Prepare(SampleScenario scenario) {
    Sample s{scenario, {}, {}, {}, {}};
    const std::string p = Folder();
    s.args = LayFreshSampleInstallation(p, scenario);
    if (outside_) {
      SendFoldersOutside(p);
      MakeDirectory(OutsideTemplate());
      RefillFolder(Outside(), OutsideTemplate());
    }
    MakeDirectory(Template());
    RefillFolder(p, Template());
    s.before = Snap(p);
    RunLikeTheInstaller(p, s.args);
    s.cleanResult = WithoutRunRecords(Snap(p));
    s.shippedTo = ShippedTo(ReadBytes(p + "kelmdbconv.log"), p, outside_ ? Outside() : "");
    Lay();
    return s;
  }

  // The sample as the installer leaves it, copied from the template.
  std::string Lay() {
    RefillFolder(Template(), Folder());
    if (outside_) RefillFolder(OutsideTemplate(), Outside());
    return Folder();
  }

  // The operations of a whole run over the sample as laid out.
  std::vector<FaultFileOps::Call> Record(const Sample& s) {
    Lay();
    return RecordOperations([&] { RunLikeTheInstaller(Folder(), s.args); });
  }

  // The operations (numbered from 1) that read the settings file, from its
  // first to its close: those that come before take the runs folder's lock.
  static void SettingsRead(const std::vector<FaultFileOps::Call>& calls, long* settingsFirst, long* settingsRead) {
    long first = 0;
    while (first < static_cast<long>(calls.size()) &&
           !(calls[first].paths.size() == 1 && PathEndsWith(calls[first].paths[0], "kelm2dw.ini", true)))
      ++first;
    long close = first;
    while (close < static_cast<long>(calls.size()) && calls[close].operation != "CloseHandle") ++close;
    *settingsFirst = first + 1;
    *settingsRead = close + 1;
  }

  std::string Template() const { return dir_ / "template/"; }

  // The checks after a run that met a fault or was stopped.
  void ExpectNothingLost(const Sample& s, const std::string& p, bool tempFilesAllowed) {
    const Snapshot now = Snap(p);
    for (const UserFile& f : SampleUserFiles(s.scenario)) {
      SCOPED_TRACE(f.path);
      const std::string& old = s.before.at(f.path);
      std::set<std::string> names;
      ASSERT_TRUE(RecordNames(old, f.kind, &names));
      const auto current = now.find(f.path);
      ASSERT_NE(current, now.end()) << "the user's file is gone";
      if (current->second == old) continue;
      // Replaced: only when well-formed, and with the old file whole in its
      // backup, so that every record it held is in one or the other.
      EXPECT_TRUE(RecordNames(current->second, f.kind, &names)) << "not well-formed";
      const auto backup = now.find(f.backupPath);
      ASSERT_NE(backup, now.end()) << "replaced without a backup";
      EXPECT_TRUE(backup->second == old) << "the backup does not hold the old file";
    }
    // No shipped file is thrown away unused: one that is gone went where a
    // clean run puts it, and the user's file there is as a clean run leaves
    // it (its read-only flag aside).
    std::map<std::string, std::string> folded;
    for (const auto& [path, bytes] : now) folded[Key(path, "")] = bytes;
    std::map<std::string, std::string> clean;
    for (const auto& [path, bytes] : s.cleanResult) clean[Key(path, "")] = bytes;
    for (const auto& [path, bytes] : s.before) {
      const std::string staged = Key(path, "");
      if (staged.rfind("temp_", 0) != 0 || folded.count(staged)) continue;
      const auto to = s.shippedTo.find(staged);
      if (to == s.shippedTo.end()) continue;  // a file the clean run removes unused (the reference database)
      const auto user = folded.find(to->second);
      EXPECT_TRUE(user != folded.end() && clean.count(to->second) && user->second == clean.at(to->second))
          << "the shipped " << path << " is gone, and " << to->second << " is not as a clean run leaves it";
    }
    const std::string& settings = now.at("kelm2dw.ini");
    EXPECT_TRUE(settings == s.before.at("kelm2dw.ini") || settings == s.cleanResult.at("kelm2dw.ini"));
    if (!tempFilesAllowed) {
      EXPECT_EQ(TempFilesBelow(now), "");
    }
  }

  // The next run, without faults, reaches the state of a clean run, backups
  // aside, and leaves no temporary file.
  void ExpectTheNextRunFinishesTheJob(const Sample& s, const std::string& p) {
    OnAFastDisk([&] { RunLikeTheInstaller(p, s.args); });
    EXPECT_EQ(RunLogProblems(ReadBytes(p + "kelmdbconv.log")), "");
    EXPECT_EQ(LogKeyTypeProblems(p), "");
    const Snapshot after = WithoutRunRecords(Snap(p));
    EXPECT_EQ(TempFilesBelow(after), "");
    const Snapshot expected = WithoutBackups(s.cleanResult), got = WithoutBackups(after);
    for (const auto& [path, bytes] : expected)
      if (!got.count(path) || got.at(path) != bytes) ADD_FAILURE() << "differs from a clean run: " << path;
    for (const auto& [path, bytes] : got)
      if (!expected.count(path)) ADD_FAILURE() << "not left by a clean run: " << path;
  }

  TempDir dir_;
};

TEST_F(WholeRunFaults, EveryOperationFailingInTurnLosesNothing) {
  for (SampleScenario scenario : AllSampleScenarios()) {
    SCOPED_TRACE(ScenarioName(scenario));
    const Sample s = Prepare(scenario);
    const auto record = Record(s);
    long settingsFirst = 0, settingsRead = 0;
    SettingsRead(record, &settingsFirst, &settingsRead);
    for (FaultFileOps::Mode mode : {FaultFileOps::Mode::kOnce, FaultFileOps::Mode::kFromThenOn}) {
      const bool once = mode == FaultFileOps::Mode::kOnce;
      const std::string name = std::string("whole run, ") + ScenarioName(scenario) +
                               (once ? ", one operation failing" : ", every operation failing from one on");
      RunSweep(name, SweepKind::kFail, record, [&](long k) {
        const std::string p = Lay();
        const auto laid = FolderStates(p);
        {
          FaultFileOps faults;
          faults.fastDisk = true;
          faults.FailAt(k, mode, plat::ERROR_WRITE_FAULT);
          RunLikeTheInstaller(p, s.args);
        }
        if (k >= settingsFirst && k <= settingsRead) {
          // The settings file could not be read: nothing changed at all, and
          // the next run does the whole job.
          EXPECT_EQ(StateDifferences(laid, WithoutRunRecords(FolderStates(p))), "");
          OnAFastDisk([&] { RunLikeTheInstaller(p, s.args); });
          EXPECT_TRUE(WithoutRunRecords(Snap(p)) == s.cleanResult);
          EXPECT_EQ(RunLogProblems(ReadBytes(p + "kelmdbconv.log")), "");
          return;
        }
        EXPECT_EQ(ResultRecordProblems(p), "");
        // Once every operation fails, nothing can remove a temporary file;
        // the next run does.
        ExpectNothingLost(s, p, !once);
        if (!once && !TempFilesBelow(Snap(p)).empty()) {
          OnAFastDisk([&] { RunLikeTheInstaller(p, s.args); });
          EXPECT_EQ(TempFilesBelow(Snap(p)), "");
        }
        // A single failure leaves for the next run whatever this one could
        // not do: the shipped file it could not install stays staged.
        if (once) ExpectTheNextRunFinishesTheJob(s, p);
      });
      if (HasFailure()) return;
    }
  }
}

// Each sample as laid out, and the first with its library, wood and list
// folders outside the program folder: after the next run no temporary file
// of the stopped one is left there either.
TEST_F(WholeRunFaults, ARunStoppedAnywhereLosesNothingAndTheNextRunFinishesIt) {
  std::vector<std::pair<SampleScenario, bool>> samples;
  for (SampleScenario scenario : AllSampleScenarios()) samples.push_back({scenario, false});
  samples.push_back({AllSampleScenarios().front(), true});
  for (const auto& [scenario, outside] : samples) {
    const std::string name = std::string(ScenarioName(scenario)) + (outside ? ", folders outside" : "");
    SCOPED_TRACE(name);
    outside_ = outside;
    const Sample s = Prepare(scenario);
    RunSweep("whole run, " + name + ", stopped", SweepKind::kStop, Record(s), [&](long k) {
      const std::string p = Lay();
      ASSERT_TRUE(StoppedAt(k, [&] { RunLikeTheInstaller(p, s.args); }));
      ExpectNothingLost(s, p, true);
      ExpectTheNextRunFinishesTheJob(s, p);
    });
    if (HasFailure()) return;
  }
}

}  // namespace
