/*
 * Builds the list of runs a restore chooses from, and makes the choice. ReadRunStates fills the
 * list from the restore journals, ReadRunPlaces then marks the runs made in another program
 * folder, and ChooseRun and PassedOver go by both. Until ReadRunPlaces has run, no run counts as
 * made elsewhere. "Newest" is judged by position alone, so the list must stay in the order it was
 * read.
 */
#include "restore/run_states.h"

#include "journal/run_folder.h"
#include "journal/run_store.h"

std::vector<RunFolderState> ReadRunStates(const std::string& runsDir, std::size_t* found) {
  std::vector<RunFolderState> runs;
  for (const std::string& name : ListRunFolders(runsDir, found)) {
    RunFolderState run;
    run.name = name;
    RunFolderId id;
    // A name that does not parse keeps run number 0.
    if (ParseRunFolderName(name, &id)) run.runNumber = id.runNumber;
    RestoreRecord record;
    const JournalRead read =
        ReadRestoreJournal(runsDir + name + "\\" + kRestoreJournalName, &record, &run.error, &run.problem);
    // A missing restore journal still counts as known; only one that is unreadable or damaged
    // leaves the run's state open, and such a run is not passed by as ended.
    run.known = read == JournalRead::kRead || read == JournalRead::kMissing;
    if (read == JournalRead::kFailed) run.problem = "its restore journal cannot be read";
    if (read == JournalRead::kDamaged) run.problem = "its restore journal is damaged: " + run.problem;
    run.restore = run.known ? record.state : RestoreState::kNotBegun;
    // As the restore's end line counts them: a backup kept because the
    // file it backs up was left is not a file left.
    for (const HandledEntry& handled : record.handled)
      if (!handled.restored() && handled.left != LeftReason::kBackupOfLeftFile) ++run.left;
    runs.push_back(run);
  }
  return runs;
}

std::string RunFoldersNotRead(std::size_t found) {
  if (found <= kRunFoldersRead) return "";
  const std::string read = std::to_string(kRunFoldersRead);
  return std::string(kRunFoldersName) + " holds " + std::to_string(found) + " run folders, more than the " + read +
         " read (kelmdbconv keeps " + std::to_string(kRunFoldersKept) + "): only the newest " + read +
         " were read; move the older ones away";
}

bool NamesRun(const std::string& asked, const RunFolderState& run) {
  if (asked == run.name) return true;
  // Ten digits at most, so the sum cannot overflow 64 bits: 4294967297 stays itself and does not
  // wrap round to run 1.
  if (asked.empty() || asked.size() > 10) return false;
  std::uint64_t number = 0;
  for (char c : asked) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return number == run.runNumber;
}

void ReadRunPlaces(const std::string& runsDir, std::vector<RunFolderState>* runs) {
  for (RunFolderState& run : *runs) {
    if (run.ended()) continue;
    RunPlaceCheck place;
    if (CheckRunPlace(runsDir + run.name + "\\", &place) == JournalRead::kFailed) continue;
    run.place = place;
    run.elsewhere = place.elsewhere();
  }
}

std::vector<std::size_t> PassedOver(const std::vector<RunFolderState>& runs, std::size_t index) {
  std::vector<std::size_t> passed;
  if (index >= runs.size() || runs[index].elsewhere) return passed;
  for (std::size_t i = 0; i < index; ++i)
    if (runs[i].elsewhere && !runs[i].ended()) passed.push_back(i);
  return passed;
}

RunChoice ChooseRun(const std::vector<RunFolderState>& runs, const std::string& asked, std::size_t* index) {
  // The newest run made here that is not known to be restored; else the
  // newest run made elsewhere that is not.
  std::size_t first = 0;
  while (first < runs.size() && (runs[first].ended() || runs[first].elsewhere)) ++first;
  if (first == runs.size()) {
    first = 0;
    while (first < runs.size() && runs[first].ended()) ++first;
  }
  const auto named = [&](std::size_t i, RunChoice choice) {
    *index = i;
    return choice;
  };
  if (asked.empty()) {
    if (first == runs.size()) return RunChoice::kNothing;
    return named(first, runs[first].known ? RunChoice::kChosen : RunChoice::kUnknown);
  }
  std::size_t at = 0;
  while (at < runs.size() && !NamesRun(asked, runs[at])) ++at;
  if (at == runs.size()) return RunChoice::kNoSuchRun;
  // Tested before place and order, so a restored run gets this answer even while newer runs wait.
  if (runs[at].ended()) return named(at, RunChoice::kAlreadyRestored);
  // Asked for by name, a run made elsewhere is taken, to be refused.
  if (runs[at].elsewhere) return named(at, RunChoice::kChosen);
  // The run at `at` is unrestored and made here, so `first` cannot lie past it. With runs 5, 4 and
  // 3 all waiting, asking for 4 gives kNotFirst and the index of 5; were 5 made elsewhere, 4 would
  // be chosen.
  if (first < at) return named(first, runs[first].known ? RunChoice::kNotFirst : RunChoice::kUnknown);
  return named(at, runs[at].known ? RunChoice::kChosen : RunChoice::kUnknown);
}
