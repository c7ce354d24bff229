// One search of a folder: every entry that counts, read at once and handed
// out one by one in a fixed order, whatever order the file system gives
// them in. The run's steps, and so its log, then go through a folder the
// same way on every platform.
//
// The order is that of the names with the letters A to Z folded (as file
// names compare), then, for names that fold equal, by their bytes; every
// byte compares as unsigned.
//
// The entries "." and ".." are passed over, and so is every name that does
// not itself match the name pattern: Windows also matches a pattern against
// an entry's 8.3 short name, so "*.asc" can return "beams.ascx"; the steps
// mean names that end in the extension. Sub-folders are reported as such
// (isFolder) and never searched into.
//
// Nor is an entry handed out that Windows never gives, which a POSIX
// folder can hold: a name with a `\` (or `/`) in it, which a path would
// take for separators and so lead elsewhere, perhaps out of the folder; and
// a name that differs only in letter case from the one before it in the
// order above, where the first is the file, as Windows would have it. The
// search names them in passedOver(), for a step to say they are left: it
// must never open one by its name.
//
// The platform's search is closed before the constructor returns, so the
// caller may remove the entries it is handed, or their folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fileio/file_error.h"

class FolderSearch {
 public:
  // Reads the entries for `searchPath` (a folder, a separator and a
  // pattern) whose names match `namePattern`. A search path longer than the
  // product handles, or one that finds nothing, gives no entries.
  FolderSearch(const std::string& searchPath, const std::string& namePattern);
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  // Moves to the next entry. False when there is none.
  bool Next();

  // The entry Next moved to.
  const std::string& name() const { return entries_[next_ - 1].name; }
  bool isFolder() const { return entries_[next_ - 1].folder; }

  // Why an entry was passed over.
  enum class Unlike {
    kSeparatorInName,  // its name holds `\` or `/`
    kCaseDuplicate,    // its name differs only in letter case from the one before it
  };
  struct PassedOver {
    std::string name;  // as the folder has it
    bool folder = false;
    Unlike why = Unlike::kSeparatorInName;
  };
  // The entries that match the pattern but that Windows never gives, in
  // the search's order.
  const std::vector<PassedOver>& passedOver() const { return passedOver_; }

  // Why the search did not read the whole folder: none when it did, or
  // when the folder or the pattern's match is simply not there. The
  // entries read before it stopped are still handed out.
  const FileError& error() const { return error_; }

 private:
  struct Entry {
    std::string name;
    bool folder = false;
  };

  std::vector<Entry> entries_;
  std::vector<PassedOver> passedOver_;
  FileError error_;
  std::size_t next_ = 0;  // the entry after the current one
};
