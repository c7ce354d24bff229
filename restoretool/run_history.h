// What the program folder holds about the runs of kelmdbconv: the marker of
// a run at work, the run folders with their journals, their copies of their
// log blocks and their restores, and the runs' blocks in the log. Read only;
// nothing is written and no lock is taken.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "record/log_reading.h"
#include "record/result_record.h"
#include "journal/journal.h"
#include "journal/run_place.h"
#include "restore/run_states.h"
#include "journal/run_store.h"

// A run folder and what it holds.
struct KeptRun {
  RunFolderState folder;  // its name, number and where its restore stands
  std::string dir;        // with its separator
  std::string started;    // from its name: "YYYY-MM-DD hh:mm:ss"
  // Its copy of its log block: the first line at least, once it is read.
  bool logRead = false;
  LogBlock log;
  std::string logProblem;  // why its copy is damaged (larger than its limit); "" when it is not
  // Its journal: how many changes it enters, of each action and in all
  // (the entries themselves are read by the one command that shows them,
  // ReadKeptRunEntries).
  JournalRead journalRead = JournalRead::kMissing;
  std::map<JournalAction, std::int64_t> changes;
  std::int64_t changeCount = 0;
  std::vector<RunFolderUse> folders;  // the folders the run used: a restore acts only in them
  std::string foldersProblem;         // its folder lines break the bounds (JournalContents)
  std::string journalProblem;
  // Whether it was made in this program folder (journal/run_place.h).
  RunPlaceCheck place;
  // Its record of its result, fates and merges (record/result_record.h): read
  // and believed, or missing, or refused (`recordProblem` says why).
  ResultRecordRead recordRead = ResultRecordRead::kMissing;
  ResultRecord record;
  std::string recordProblem;
};

struct RunHistory {
  std::string programDir;  // with its separator
  std::string runsDir;     // with its separator
  bool markerThere = false;
  bool markerReads = false;  // the marker there reads
  RunningMarker marker;
  std::vector<KeptRun> kept;       // highest number first, the newest kRunFoldersRead
  std::size_t runFolders = 0;      // the run folders there are, read or not
  std::vector<LogBlock> logged;    // kelmdbconv's blocks in the old log, then the log, oldest first
  std::vector<std::string> logProblems;  // a log larger than its limit, not read: what is wrong with it
};

// Reads the program folder's runs (`programDir` ends in a separator).
RunHistory ReadRunHistory(const std::string& programDir);

// The entries of a kept run's journal, each with its done flag; none when
// it does not read.
std::vector<JournalEntry> ReadKeptRunEntries(const KeptRun& run);

// The kept run named `asked` (its folder's name or its number), or null.
const KeptRun* FindKeptRun(const RunHistory& history, const std::string& asked);
// The newest block of the log for run `runNumber`, or null.
const LogBlock* FindLoggedRun(const RunHistory& history, std::uint32_t runNumber);

// Where a kept run stands: "restored", "partly_restored", "restore_stopped"
// (a restore begun and stopped), "restore_unknown" (its restore journal
// does not read), else "finished" (its copy of its block is whole) or
// "interrupted" (its copy has its first lines only, or does not read).
std::string KeptRunState(const KeptRun& run);

