#include "restore/pre_run_copies.h"

#include "fileio/path_rules.h"
#include "journal/run_folder.h"

PreRunCopies::PreRunCopies(const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries) {
    Found& found = byKey_.emplace(PathKey(e.path), Found{&e, nullptr}).first->second;
    const JournalEntry& first = *found.first;
    if (!found.copy && first.before.present && !e.copyName.empty() && e.before.present &&
        e.before.hash == first.before.hash)
      found.copy = &e;
  }
}

bool PreRunCopies::Find(const std::string& path, PreRunState* before, std::string* copyName) const {
  const auto found = byKey_.find(PathKey(path));
  if (found == byKey_.end() || !found->second.copy) return false;
  *before = found->second.first->before;
  *copyName = found->second.copy->copyName;
  return true;
}

bool FindPreRunCopy(const std::vector<JournalEntry>& entries, const std::string& path, PreRunState* before,
                    std::string* copyName) {
  return PreRunCopies(entries).Find(path, before, copyName);
}

bool InRunFolders(const std::string& path, const std::vector<RunFolderUse>& folders) {
  const std::string key = PathKey(path);
  // No part may lead out of a folder, nor into the runs folder.
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t slash = key.find('/', start);
    if (slash == std::string::npos) slash = key.size();
    const std::string part = key.substr(start, slash - start);
    if (part == "." || part == ".." || part == PathKey(kRunFoldersName)) return false;
    start = slash + 1;
  }
  for (const RunFolderUse& f : folders) {
    std::string folder = PathKey(f.path);
    if (folder.empty()) continue;
    if (key == folder) return true;
    if (folder.back() != '/') folder += '/';
    if (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0) return true;
  }
  return false;
}
