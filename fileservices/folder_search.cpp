/*
 * Walks one folder with FindFirstFileA and FindNextFileA and passes on the entries whose own names
 * match; the methods share one handle, and INVALID_HANDLE_VALUE stands for both a failed start and
 * a finished search.
 */
#include "fileservices/folder_search.h"

#include "fileservices/path_rules.h"
#include "platform/wildcard.h"

FolderSearch::FolderSearch(const std::string& searchPath, const std::string& namePattern)
    : namePattern_(namePattern) {
  if (PathFits(searchPath)) handle_ = plat::FindFirstFileA(searchPath.c_str(), &data_);
}

FolderSearch::~FolderSearch() { Close(); }

void FolderSearch::Close() {
  if (handle_ == plat::INVALID_HANDLE_VALUE) return;
  plat::FindClose(handle_);
  handle_ = plat::INVALID_HANDLE_VALUE;
}

bool FolderSearch::Next() {
  while (handle_ != plat::INVALID_HANDLE_VALUE) {
    // The first entry came with FindFirstFileA.
    if (started_ && !plat::FindNextFileA(handle_, &data_)) break;
    // Set before the filters, so that a skipped entry still moves the search on.
    started_ = true;
    const std::string entry = data_.cFileName;
    if (entry == "." || entry == "..") continue;
    if (!plat::WildcardMatch(namePattern_, entry)) continue;
    return true;
  }
  Close();
  return false;
}
