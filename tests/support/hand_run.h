// A run of kelmdbconv made by hand in a scratch installation: each change
// recorded in a run folder's journal first, with its pre-run copy, then
// made and marked done, as a run records its changes. A change may also be
// left as a killed run leaves it: made without its done line, or recorded
// and never made.
#pragma once

#include <cstdint>
#include <string>

#include "journal/journal.h"

class HandRun {
 public:
  enum class Made {
    kDone,       // made and marked done
    kUnmarked,   // made, the run killed before its done line
    kNotMade,    // recorded only: the run killed before the change
  };

  // Makes the run folder numbered `runNumber` in the runs folder of
  // `programDir` (with its separator) and opens its journal, which records
  // the folder that holds `programDir` as the run's folders.
  HandRun(const std::string& programDir, std::uint32_t runNumber);
  ~HandRun();

  // The run folder's name, and its path with a separator.
  const std::string& name() const { return name_; }
  const std::string& dir() const { return dir_; }

  // A file's bytes replaced (the file normal, its time the time of writing)
  // with `action` (replaced, merged, settings_rewritten, backup_written);
  // a file that was not there is installed.
  void Write(const std::string& path, const std::string& bytes, JournalAction action, Made made = Made::kDone);
  void Remove(const std::string& path, Made made = Made::kDone);
  void MakeNormal(const std::string& path, Made made = Made::kDone);
  void CreateFolder(const std::string& path, Made made = Made::kDone);
  // Ends the journal with the start of a line that was never finished.
  void TearLastLine();
  // Closes the journal (also done by the destructor).
  void Close();

 private:
  JournalEntry Record(JournalAction action, const std::string& path, bool copy);
  void Finish(const JournalEntry& entry, Made made);

  std::string name_;
  std::string dir_;
  std::uint64_t next_ = 1;
  JournalWriter journal_;
  bool open_ = false;
};

// The runs folder of a program folder, with its separator.
std::string RunsFolderOf(const std::string& programDir);

// A run folder copied with its installation (RefillFolder makes copies)
// names, in its journal, folders the copies are not: each journal's folder
// lines in the runs folder of `programDir` are given the identities of the
// folders now at their paths, as if the run had been made in them.
void RecordFoldersAsTheyAreNow(const std::string& programDir);
// The same for a journal's bytes: each folder line that reads, sealed anew
// with the identity of the folder now at its path; every other line as it is.
std::string WithFoldersAsTheyAreNow(const std::string& journal);
