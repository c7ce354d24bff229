// Which of a run's paths its restore and `get` act on, and where the run
// folder keeps the bytes each had before the run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/run_folders.h"  // InRunFolders

// The bytes a path had before the run, as its first entry in `entries`
// found them, and the pre-run copy in the run folder that holds them (an
// entry's copy of the same path with the same before). False when the
// path had no file before the run, or no entry of it kept a copy.
// The pre-run copy of every path of a journal's entries (which must outlive
// it), found once for each path, as FindPreRunCopy finds it: for the
// commands that look up many paths.
class PreRunCopies {
 public:
  explicit PreRunCopies(const std::vector<JournalEntry>& entries);
  bool Find(const std::string& path, PreRunState* before, std::string* copyName) const;

 private:
  struct Found {
    const JournalEntry* first;  // the path's first entry
    const JournalEntry* copy;   // the entry whose copy holds its before; null when none does
  };
  std::map<std::string, Found> byKey_;
};

bool FindPreRunCopy(const std::vector<JournalEntry>& entries, const std::string& path, PreRunState* before,
                    std::string* copyName);
