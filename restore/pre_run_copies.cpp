/*
 * Indexes a journal's entries by path key in one pass, so each lookup is one map search.
 */
#include "restore/pre_run_copies.h"

#include "fileio/path_rules.h"
#include "journal/run_folder.h"

PreRunCopies::PreRunCopies(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries) {
    // An existing key is left alone, so the path's first entry stays.
    Found& found = byKey_.emplace(PathKey(e.path), Found{&e, nullptr}).first->second;
    const JournalEntry& first = *found.first;
    // With before hashes A, B, A and copies on the last two, the third's is taken.
    if (!found.copy && first.before.present && !e.copyName.empty() && e.before.present &&
        e.before.hash == first.before.hash)
      found.copy = &e;
  }
}

bool PreRunCopies::Find(const std::string& path, PreRunState* before, std::string* copyName) const {
  const auto found = byKey_.find(PathKey(path));
  // On false, neither output is written.
  if (found == byKey_.end() || !found->second.copy) return false;
  *before = found->second.first->before;
  *copyName = found->second.copy->copyName;
  return true;
}

bool FindPreRunCopy(const std::vector<JournalEntry>& entries, const std::string& path, PreRunState* before,
                    std::string* copyName) {
  return PreRunCopies(entries).Find(path, before, copyName);
}
