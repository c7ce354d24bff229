#include "fileio/folder_search.h"

#include <algorithm>

#include "fileio/path_rules.h"
#include "platform/case_fold.h"
#include "platform/fileapi.h"
#include "platform/wildcard.h"

namespace {

// The fixed order of names: folded, then raw; bytes as unsigned.
bool ComesBefore(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(plat::FoldCase(a[i]));
    const unsigned char y = static_cast<unsigned char>(plat::FoldCase(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

bool HoldsSeparator(const std::string& name) { return name.find_first_of("\\/") != std::string::npos; }

bool SameFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!plat::SameFolded(a[i], b[i])) return false;
  return true;
}

}  // namespace

FolderSearch::FolderSearch(const std::string& searchPath, const std::string& namePattern) {
  if (!PathFits(searchPath)) {
    error_ = ErrorFromCode(plat::ERROR_FILENAME_EXCED_RANGE);
    return;
  }
  plat::WIN32_FIND_DATAA data{};
  const plat::HANDLE handle = plat::FindFirstFileA(searchPath.c_str(), &data);
  if (handle == plat::INVALID_HANDLE_VALUE) {
    const plat::DWORD code = plat::GetLastError();
    if (code != plat::ERROR_FILE_NOT_FOUND && code != plat::ERROR_PATH_NOT_FOUND) error_ = ErrorFromCode(code);
    return;
  }
  // The first entry came with FindFirstFileA. A search that stops early,
  // for whatever reason, gives the entries it found.
  do {
    const std::string entry = data.cFileName;
    if (entry == "." || entry == "..") continue;
    if (!plat::WildcardMatch(namePattern, entry)) continue;
    entries_.push_back({entry, (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (plat::FindNextFileA(handle, &data));
  if (const plat::DWORD code = plat::GetLastError(); code != plat::ERROR_NO_MORE_FILES) error_ = ErrorFromCode(code);
  // The entries are read; a search handle that will not close costs nothing
  // of the user's.
  plat::FindClose(handle);
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return ComesBefore(a.name, b.name); });
  // Names that fold equal are neighbours in this order: the first of them
  // stays.
  std::vector<Entry> kept;
  for (Entry& e : entries_) {
    if (HoldsSeparator(e.name)) {
      passedOver_.push_back({std::move(e.name), e.folder, Unlike::kSeparatorInName});
    } else if (!kept.empty() && SameFolded(kept.back().name, e.name)) {
      passedOver_.push_back({std::move(e.name), e.folder, Unlike::kCaseDuplicate});
    } else {
      kept.push_back(std::move(e));
    }
  }
  entries_ = std::move(kept);
}

bool FolderSearch::Next() {
  if (next_ >= entries_.size()) return false;
  ++next_;
  return true;
}
