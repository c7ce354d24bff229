// One search of a folder over FindFirstFileA/FindNextFileA, closed by its
// destructor or when it runs out of entries.
//
// The entries "." and ".." are passed over, and so is every name that does
// not itself match the name pattern: Windows also matches a pattern against
// an entry's 8.3 short name, so "*.asc" can return "beams.ascx"; the steps
// mean names that end in the extension. Sub-folders are reported as such
// (isFolder) and never searched into.
#pragma once

#include <string>

#include "platform/fileapi.h"

class FolderSearch {
 public:
  // Starts a search for `searchPath` (a folder, a separator and a pattern)
  // whose entries count only when their names match `namePattern`. A
  // search path longer than the product handles finds nothing.
  FolderSearch(const std::string& searchPath, const std::string& namePattern);
  ~FolderSearch();
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  // Moves to the next entry that counts. False when there is none; the
  // search is closed then.
  bool Next();

  // The entry Next moved to.
  std::string name() const { return data_.cFileName; }
  bool isFolder() const { return (data_.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0; }

 private:
  void Close();

  std::string namePattern_;
  plat::HANDLE handle_ = plat::INVALID_HANDLE_VALUE;
  plat::WIN32_FIND_DATAA data_{};
  bool started_ = false;
};
