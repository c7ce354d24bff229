// Where each run in the runs folder stands with its restore, and which run
// a restore takes: runs are restored newest first, one at a time, so that
// each finds its files as the runs after it left them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "journal/run_place.h"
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
  // Made in another program folder (journal/run_place.h), as ReadRunPlaces
  // found; `place` says where.
  bool elsewhere = false;
  RunPlaceCheck place;
  // Nothing is left to restore in it.
  bool ended() const { return known && RestoreEnded(restore); }
};

// The run folders of `runsDir` (with its separator), highest number first:
// the newest kRunFoldersRead of them (run_store.h). `found` (when not null)
// gets how many there are in all.
std::vector<RunFolderState> ReadRunStates(const std::string& runsDir, std::size_t* found = nullptr);

// Finds, for each run of `runs` not yet restored, whether it was made in
// another program folder (a journal that cannot be read says nothing: the
// run is taken as made here, and its restore says what it can).
void ReadRunPlaces(const std::string& runsDir, std::vector<RunFolderState>* runs);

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
// the newest run not yet restored, or else that newest run. A run made in
// another program folder comes first for no one: it is never restored
// here, and every file it changed that an older run changed too is left by
// that run's restore as changed since. So the newest run made here is
// taken, passing over newer runs made elsewhere; only when every run left
// was made elsewhere is the newest of them taken (and refused). `index`
// gets the run the choice names (for kChosen, kNotFirst, kUnknown and
// kAlreadyRestored), an index into `runs`.
RunChoice ChooseRun(const std::vector<RunFolderState>& runs, const std::string& asked, std::size_t* index);

// The runs newer than runs[index] that its restore passes over: made in
// another program folder and not restored, newest first.
std::vector<std::size_t> PassedOver(const std::vector<RunFolderState>& runs, std::size_t index);
