/*
 * Runs the restore tool's commands within the process, collects what they say, and stops the
 * process when an exit code, a state word or JSON text is not an allowed one. RunToolChecked
 * judges a command by its output, while ExpectDocumentedStates reads the history and judges the
 * derived states directly. ExpectReadersChangeNothing puts several checked commands between two
 * scratch snapshots under a write guard; ExpectNoWriteOutside looks at a guard its caller holds.
 * Known faults go to one counter for the whole process.
 */
#include "fuzz/history_checks.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include "restoretool/restore_tool.h"
#include "restoretool/run_history.h"
#include "restoretool/run_status.h"
#include "restore/run_states.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/json_check.h"

namespace {

// The states of docs/kelmdbrestore.md's table (status's first word).
const std::set<std::string> kRunStates = {"none",    "done",     "incomplete",      "interrupted",    "running",
                                          "stopped", "restored", "partly_restored", "restore_stopped"};
// Where the last run's restore stands, as status has it.
const std::set<std::string> kStatusRestoreStates = {"not_restored", "restored", "partly_restored",
                                                    "restore_stopped", "restore_unknown"};
// The words KeptRunState may give: four about the restore and two about the run itself.
// not_restored is not among them.
const std::set<std::string> kKeptRunStates = {"restored",        "partly_restored", "restore_stopped",
                                              "restore_unknown", "finished",        "interrupted"};
// The words RestoreStateWord may give for a run folder; restore_unknown, which the two sets above
// allow, is not one.
const std::set<std::string> kRestoreStates = {"not_restored", "restore_stopped", "restored", "partly_restored"};

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

std::map<std::string, long>& KnownFaults() {
  // The initializer runs at the first count, so a process that meets no known fault prints
  // nothing. The map is built before atexit is called, and exit work runs in reverse order, so the
  // map still exists when the handler prints it.
  static std::map<std::string, long>* counts = [] {
    static std::map<std::string, long> c;
    std::atexit([] {
      for (const auto& [name, n] : c) std::fprintf(stderr, "==== known fault met %ld times: %s\n", n, name.c_str());
    });
    return &c;
  }();
  return *counts;
}

}  // namespace

void CountKnownFault(const std::string& name) { ++KnownFaults()[name]; }

// args must name a command: at(0) throws on an empty list.
ToolRun RunToolChecked(const std::string& programDir, const std::vector<std::string>& args) {
  std::vector<std::string> line = {"kelmdbrestore"};
  line.insert(line.end(), args.begin(), args.end());
  ToolRun run;
  run.code = RunRestoreTool(line, programDir, [&](const std::string& said) { run.lines.push_back(said); });
  const std::string what = "kelmdbrestore " + Joined(args);
  // status has two codes more: 4 (restored) and 5 (partly restored).
  const bool statusCode = args.at(0) == "status" && (run.code == 4 || run.code == 5);
  FUZZ_CHECK(statusCode || run.code == kToolDone || run.code == kToolPartial || run.code == kToolNothing ||
                 run.code == kToolFailed,
             what + " gave exit code " + std::to_string(run.code));
  bool json = false;
  for (const std::string& a : args) json = json || a == "--json";
  if (json) {
    std::string text;
    // Joined into one text, so a JSON value spread over several lines is still judged as one
    // value.
    for (const std::string& said : run.lines) text += said + "\n";
    const std::string problem = JsonProblems(text);
    FUZZ_CHECK(problem.empty(), what + " gave text that is not one JSON value: " + problem + "\n" + text);
  }
  if (!args.empty() && args[0] == "status" && !json) {
    // Must come before lines[0] is read, which a status that said nothing would not have.
    FUZZ_CHECK(run.lines.size() == 1, what + " said " + std::to_string(run.lines.size()) + " lines");
    const std::string word = FirstWord(run.lines[0]);
    FUZZ_CHECK(kRunStates.count(word), what + " gave a state that is not documented: " + run.lines[0]);
    // docs/kelmdbrestore.md's table of states and exit codes.
    const std::map<std::string, int> codes = {{"done", 0},    {"incomplete", 1},      {"none", 2},
                                              {"restored", 4}, {"partly_restored", 5}};
    // The words left for 3 are interrupted, running, stopped and restore_stopped; the check above
    // has already stopped any word outside kRunStates.
    const int expected = codes.count(word) ? codes.at(word) : 3;
    FUZZ_CHECK(run.code == expected, what + " said " + word + " with exit code " + std::to_string(run.code));
  }
  return run;
}

void ExpectDocumentedStates(const std::string& programDir) {
  const RunHistory history = ReadRunHistory(programDir);
  const RunStatus status = DecideRunStatus(history);
  const std::string word = RunStateWord(status.state);
  FUZZ_CHECK(kRunStates.count(word), "the last run's status is not documented: " + word);
  FUZZ_CHECK(RunStateExitCode(status.state) >= 0 && RunStateExitCode(status.state) <= 5,
             "the status " + word + " has exit code " + std::to_string(RunStateExitCode(status.state)));
  FUZZ_CHECK(status.restore.empty() || kStatusRestoreStates.count(status.restore),
             "the last run's restore state is not documented: " + status.restore);
  std::uint32_t above = UINT32_MAX;
  bool first = true;
  for (const KeptRun& run : history.kept) {
    const std::string state = KeptRunState(run);
    FUZZ_CHECK(kKeptRunStates.count(state), "kept run " + run.folder.name + " stands as " + state);
    // Equal numbers pass: 7, 7, 3 is accepted, 3, 7 is not.
    FUZZ_CHECK(first || run.folder.runNumber <= above, "the kept runs are not highest number first");
    above = run.folder.runNumber;
    first = false;
  }
  for (const RunFolderState& folder : ReadRunStates(history.runsDir)) {
    const std::string state = RestoreStateWord(folder.restore);
    FUZZ_CHECK(kRestoreStates.count(state), "run folder " + folder.name + "'s restore stands as " + state);
  }
}

void ExpectReadersChangeNothing(const std::string& programDir, const std::string& allowed, bool everyForm) {
  const FolderState before = SnapshotScratch();
  // Set up after the first snapshot, so that what it records comes from the commands and not from
  // preparing the comparison.
  WriteGuard guard(allowed);
  using Commands = std::vector<std::vector<std::string>>;
  const Commands every = {{"status"}, {"status", "--json"}, {"list"}, {"list", "--json"}, {"show"}, {"show", "--json"}};
  const Commands some = {{"status"}, {"list", "--json"}, {"show", "--json"}};
  for (const std::vector<std::string>& args : everyForm ? every : some) RunToolChecked(programDir, args);
  std::string writes;
  // Whether the lock is held is asked by taking it.
  for (const WriteGuard::Refusal& w : guard.writes())
    if (w.operation != "LockFileExclusive") writes += "  " + w.operation + " " + w.path + "\n";
  // The snapshots alone would miss a file rewritten with the same bytes, or one made and removed
  // again.
  FUZZ_CHECK(writes.empty(), "status, list and show wrote:\n" + writes);
  // Taking the lock makes the runs folder's empty lock file when it is not
  // there: that, and nothing else, may be new.
  FolderState after = SnapshotScratch();
  for (auto it = after.files.begin(); it != after.files.end();) {
    const std::string& key = it->first;
    const std::string lock = "kelmdbconv.runs/lock";
    // Tests the end of the key, so the lock is found below any program folder; the size test keeps
    // the subtraction from wrapping on a shorter key.
    const bool lockFile = key.size() >= lock.size() && key.compare(key.size() - lock.size(), lock.size(), lock) == 0;
    // A lock file that existed before, or that holds bytes, stays in the comparison. erase returns
    // the next entry, which is why the loop's header has no step of its own.
    it = lockFile && it->second.empty() && !before.File(key) ? after.files.erase(it) : std::next(it);
  }
  // Folders are compared too, so a runs folder made just to hold the lock still counts as a
  // change.
  ExpectState(after, before, "after status, list and show");
}

// A plain function pointer cannot capture anything, so known gets its data through context. With
// known null, every refused write is a failure.
void ExpectNoWriteOutside(const WriteGuard& guard, const std::string& what,
                          bool (*known)(const std::string& path, const void* context), const void* context) {
  std::string outside;
  bool anyKnown = false;
  for (const WriteGuard::Refusal& r : guard.refused()) {
    if (known && known(r.path, context)) {
      anyKnown = true;
      continue;
    }
    outside += "  " + r.operation + " " + r.path + "\n";
  }
  FUZZ_CHECK(outside.empty(), what + " tried to write outside the installation:\n" + outside);
  // Counts once per call, however many refused paths were known, and only when the check above has
  // passed, as a failed one does not return.
  if (anyKnown) CountKnownFault("a journal entry's path outside the installation is acted on");
}
