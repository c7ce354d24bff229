// A scratch installation for the restore's tests: a program folder "prog/"
// (its runs folder and log) and the user's files in "data/", with a run
// made by hand that makes one change of every kind.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/hand_run.h"
#include "tests/support/temp_dir.h"

struct RestoreSite {
  explicit RestoreSite(const std::string& root);  // root ends in a separator
  std::string root;
  std::string prog() const { return root + "prog/"; }
  std::string data(const std::string& name = "") const { return root + "data/" + name; }
  // A file laid with its flag and time (in seconds from the tests' origin).
  void Lay(const std::string& name, const std::string& bytes, bool readOnly, long long seconds) const;
  std::map<std::string, EntryState> States() const { return FolderStates(data()); }
  // Runs kelmdbrestore with `args` (after the program's name); `said` gets
  // what it printed, a line each.
  int Tool(std::vector<std::string> args, std::string* said = nullptr) const;
};

// Lays the user's files, then makes run `runNumber` change every one of them
// in its own way, two of them twice:
//   ro.fil      read-only: made normal, then replaced
//   merged.fil  merged
//   kelm.ini    settings rewritten
//   gone.fil    read-only: made normal, then removed
//   flag.fil    read-only: made normal
//   new.fil     installed
//   old.bak     backup written over an old backup
//   newdir/     folder created, and newdir/a.fil installed in it
//   twice.fil   installed, then merged
void LayEveryKindOfChange(const RestoreSite& site);
void RunEveryKindOfChange(const RestoreSite& site, std::uint32_t runNumber = 1);
constexpr std::size_t kEveryKindEntries = 13;

// The hashes each file below data/ had at some point of the latest run:
// before each of its changes, and now (after the run), by relative path.
using RunHashes = std::map<std::string, std::set<std::string>>;
RunHashes HashesThroughTheRun(const RestoreSite& site);
// The files below data/ (temporary files aside) that hold bytes they never
// had in the run; "" when none.
std::string FilesNotAsInTheRun(const RestoreSite& site, const RunHashes& hashes);

// For the sweeps over restores: lays every kind of change in `site` and
// makes its run once, then keeps what the run left in the empty folder
// `keep` (RefillFolder puts it back before each point). Gives the states of
// data/ before the run in `before`, and its hashes through the run.
RunHashes MakeEveryKindOfChangeOnce(const RestoreSite& site, const std::string& keep,
                                    std::map<std::string, EntryState>* before);

// The names of the temporary files below a folder (relative, with '/').
std::string TempFilesIn(const std::string& folder);
