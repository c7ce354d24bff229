// Where each run in the runs folder stands with its restore, and which run
// a restore takes: runs are restored newest first, one at a time, so that
// each finds its files as the runs after it left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "restore/restore_journal.h"

struct RunFolderState {
  std::string name;  // "000003-20261217-091402"
  std::uint32_t runNumber = 0;
  RestoreState restore = RestoreState::kNotBegun;
  std::uint64_t left = 0;  // entries its restore left as they are, so far (kept backups aside)
  // False when its restore journal cannot be read or is damaged: where it
  // stands is not known (`problem` and `error` say why).
  bool known = true;
  std::string problem;
  FileError error;
  // Nothing is left to restore in it.
  bool ended() const { return known && RestoreEnded(restore); }
};

// The run folders of `runsDir` (with its separator), highest number first:
// the newest kRunFoldersRead of them (run_store.h). `found` (when not null)
// gets how many there are in all.
std::vector<RunFolderState> ReadRunStates(const std::string& runsDir, std::size_t* found = nullptr);

// What a command says of the run folders it did not read, `found` in all:
// "" when it read them all, else how many there are and that only the
// newest kRunFoldersRead were read.
std::string RunFoldersNotRead(std::size_t found);

// Whether `asked` names the run: its folder's name, or its number ("3",
// "000003").
bool NamesRun(const std::string& asked, const RunFolderState& run);

enum class RunChoice {
  kChosen,           // restore this run
  kNothing,          // no run is left to restore
  kNoSuchRun,        // no run folder has the name asked for
  kAlreadyRestored,  // the run asked for is restored
  kNotFirst,         // a newer run, given, is not restored yet: it comes first
  kUnknown,          // the given run's restore journal cannot be read
};

// The run to restore: the one asked for (`asked` not empty), which must be
// the newest run not yet restored, or else that newest run. `index` gets
// the run the choice names (for kChosen, kNotFirst, kUnknown and
// kAlreadyRestored), an index into `runs`.
RunChoice ChooseRun(const std::vector<RunFolderState>& runs, const std::string& asked, std::size_t* index);
