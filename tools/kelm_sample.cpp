// Lays out sample installations and looks at them, for the end-to-end runs
// and the demonstration:
//
//   kelm_sample make DIR SCENARIO        lays out the sample in DIR and
//                                        prints the installer's arguments
//   kelm_sample check DIR SCENARIO       checks what a run must leave
//   kelm_sample snapshot DIR [SPELLING]  lists every file with its size, a
//                                        hash and, for a database, its record
//                                        count; SPELLING (the program folder
//                                        as the program wrote it) is shown as
//                                        <PROGRAM> in the settings file
//   kelm_sample report BEFORE AFTER      says what changed between snapshots
//   kelm_sample states DIR               lists every file and folder a restore
//                                        must give back: a file's hash,
//                                        read-only flag and last-write time
//                                        (in 100 ns ticks, the Windows
//                                        resolution); the staging folders,
//                                        the programs, the log, the runs
//                                        folder and temporary files left out
//   kelm_sample log DIR                  checks the run log in DIR (every line
//                                        well-formed but a stopped run's
//                                        unfinished one, the last block whole,
//                                        its totals matching its lines) and
//                                        prints its last block with the times
//                                        and the program folder's spelling
//                                        taken out, for comparing builds
//
// The snapshot leaves out the program and its log, which every run appends
// to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert/run_log.h"
#include "fileio/little_endian.h"
#include "tests/support/run_log_check.h"
#include "tests/support/sample_installation.h"
#include "tests/support/temp_dir.h"

namespace {

std::string g_checkDir;
SampleScenario g_checkScenario;

TEST(Sample, RunLeftWhatItMust) { ExpectSampleResult(g_checkDir, g_checkScenario); }

std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ReplaceAll(std::string* s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size()))
    s->replace(at, from.size(), to);
}

// One line of a snapshot: path, size, hash, record count (-1 when the file
// is not a database).
struct Entry {
  std::string path;
  std::size_t size = 0;
  std::uint64_t hash = 0;
  long records = -1;
};

// The programs themselves are not part of the installation's data.
bool IsProgram(const std::string& path) {
  const std::string p = Lower(path);
  return p == "kelmdbconv" || p == "kelmdbconv.exe" || p == "kelmdbrestore" || p == "kelmdbrestore.exe";
}

int States(const std::string& dir) {
  for (const auto& [path, state] : FolderStates(dir)) {
    const std::string p = Lower(path);
    const std::string name = BaseName(p);
    if (IsProgram(path) || IsRunRecordPath(path) || p.rfind("temp_", 0) == 0 || name.rfind("~kelmtmp.", 0) == 0)
      continue;
    if (state.folder) {
      std::cout << path << "\tfolder\n";
      continue;
    }
    std::cout << path << '\t' << std::hex << Hash(state.bytes) << std::dec << '\t'
              << (state.readOnly ? "read-only" : "normal") << '\t' << state.writeTime / 100 << '\n';
  }
  return 0;
}

int Snapshot(const std::string& dir, const std::vector<std::string>& spellings) {
  for (auto& [path, bytes] : FolderSnapshot(dir)) {
    // The program itself is not part of the installation's data.
    if (IsProgram(path) || IsRunRecordPath(path)) continue;
    std::string content = bytes;
    if (Lower(path) == "kelm2dw.ini")
      for (const std::string& spelling : spellings) ReplaceAll(&content, spelling, "<PROGRAM>");
    long records = -1;
    if (EndsWith(Lower(path), ".fil") && content.size() >= 4) {
      records = Int32At(content.data());
    }
    std::cout << path << '\t' << content.size() << '\t' << std::hex << Hash(content) << std::dec << '\t'
              << records << '\n';
  }
  return 0;
}

std::map<std::string, Entry> ReadSnapshot(const std::string& file) {
  std::map<std::string, Entry> entries;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Entry e;
    std::string hash;
    std::getline(fields, e.path, '\t');
    fields >> e.size >> hash >> e.records;
    e.hash = std::stoull(hash, nullptr, 16);
    entries[e.path] = e;
  }
  return entries;
}

bool IsBackup(const std::string& path) {
  const std::string p = Lower(path);
  return EndsWith(p, ".bak") || EndsWith(p, "_backup.fil");
}

int Report(const std::string& beforeFile, const std::string& afterFile) {
  const auto before = ReadSnapshot(beforeFile);
  const auto after = ReadSnapshot(afterFile);
  // What was shipped, by lower-case file name, from the staging folders.
  std::map<std::string, Entry> staged;
  for (const auto& [path, e] : before)
    if (path.rfind("temp_", 0) == 0) staged[Lower(BaseName(path))] = e;

  std::vector<std::string> installed, replaced, merged, backedUp, removed, settings;
  for (const auto& [path, e] : after) {
    const auto old = before.find(path);
    const bool isNew = old == before.end();
    if (!isNew && old->second.hash == e.hash) continue;
    if (Lower(path) == "kelm2dw.ini") {
      settings.push_back(path);
    } else if (IsBackup(path)) {
      backedUp.push_back(path + (isNew ? "" : " (replacing an older backup)"));
    } else if (isNew) {
      installed.push_back(path + (e.records >= 0 ? " (" + std::to_string(e.records) + " records)" : ""));
    } else {
      const auto shipped = staged.find(Lower(BaseName(path)));
      if (shipped != staged.end() && shipped->second.hash != e.hash && e.records >= 0 &&
          shipped->second.records >= 0) {
        merged.push_back(path + ": " + std::to_string(old->second.records) + " records before, " +
                         std::to_string(e.records) + " after (" + std::to_string(shipped->second.records) +
                         " shipped, " + std::to_string(e.records - shipped->second.records) +
                         " of the user's carried over)");
      } else {
        replaced.push_back(path);
      }
    }
  }
  for (const auto& [path, e] : before)
    if (after.find(path) == after.end()) removed.push_back(path);

  auto section = [](const char* title, const std::vector<std::string>& items) {
    std::cout << title << " (" << items.size() << ")\n";
    for (const auto& item : items) std::cout << "  " << item << '\n';
  };
  section("Installed", installed);
  section("Replaced (newer and different)", replaced);
  section("Merged", merged);
  section("Backed up", backedUp);
  section("Removed", removed);
  section("Settings rewritten", settings);
  return 0;
}

std::string AsFolder(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// "...kelmdbconv.runs\000001-20261217-091402" becomes
// "...kelmdbconv.runs\000001-<TIME>".
void TakeOutRunFolderTime(std::string* path) {
  const std::string runs = "kelmdbconv.runs";
  const std::size_t at = path->find(runs);
  if (at == std::string::npos) return;
  const std::size_t dash = path->find('-', at + runs.size());
  if (dash != std::string::npos) path->replace(dash + 1, std::string::npos, "<TIME>");
}

// The last block of the log, as both builds must write it: times and the
// program folder (as the block's first line spells it, also as the current
// folder) replaced by marks.
int Log(const std::string& dir) {
  const std::string bytes = ReadBytes(AsFolder(dir) + kRunLogName);
  const std::string problems = RunLogProblems(bytes);
  if (!problems.empty()) {
    std::cerr << "the run log is not well-formed: " << problems << '\n';
    return 1;
  }
  const std::vector<LogLine> block = LastRunLogBlock(bytes);
  const std::string programDir = block.front().Field("program_dir");
  for (const LogLine& line : block) {
    std::cout << "<TIME> " << line.event;
    for (auto [key, value] : line.fields) {
      if (key == "took_ms") value = "<MS>";
      // The run folder is named by the clock too.
      if (line.event == "journal" && key == "path") TakeOutRunFolderTime(&value);
      ReplaceAll(&value, programDir, "<PROGRAM>\\");
      // The current folder, spelt without the final separator.
      if (key == "cwd" && !programDir.empty()) ReplaceAll(&value, programDir.substr(0, programDir.size() - 1), "<PROGRAM>");
      std::cout << ' ' << key << '=' << LogValue(value);
    }
    std::cout << '\n';
  }
  return 0;
}

int Usage() {
  std::cerr << "usage: kelm_sample make|check DIR SCENARIO | snapshot DIR [SPELLING...] | report BEFORE AFTER"
               " | states DIR | log DIR\n"
               "scenarios:";
  for (SampleScenario s : AllSampleScenarios()) std::cerr << ' ' << ScenarioName(s);
  std::cerr << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && (args[0] == "make" || args[0] == "check")) {
    SampleScenario scenario;
    if (!ScenarioFromName(args[2], &scenario)) return Usage();
    if (args[0] == "make") {
      MakeDirectory(args[1]);
      const SampleArguments a = LaySampleInstallation(AsFolder(args[1]), scenario);
      std::cout << a.region << ' ' << a.reset << '\n';
      return 0;
    }
    g_checkDir = AsFolder(args[1]);
    g_checkScenario = scenario;
    int gtestArgc = 1;
    testing::InitGoogleTest(&gtestArgc, argv);
    return RUN_ALL_TESTS();
  }
  if (args.size() >= 2 && args[0] == "snapshot")
    return Snapshot(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  if (args.size() == 3 && args[0] == "report") return Report(args[1], args[2]);
  if (args.size() == 2 && args[0] == "log") return Log(args[1]);
  if (args.size() == 2 && args[0] == "states") return States(args[1]);
  return Usage();
}
