#include "fileio/folder_rights.h"

#include <vector>

#include "fileio/path_rules.h"
#include "platform/fileapi.h"

bool OtherWritersOf(const std::string& folder, const std::string& ownerOf, std::string* others, FileError* error) {
  // Enough for a dozen accounts; a longer list is cut, which still refuses.
  std::vector<char> names(1024);
  if (!plat::GetFolderOtherWriters(WithoutTrailingSeparators(folder).c_str(), WithoutTrailingSeparators(ownerOf).c_str(),
                                   names.data(), static_cast<plat::DWORD>(names.size()))) {
    *error = ErrorFromCode(plat::GetLastError());
    return false;
  }
  *others = names.data();
  return true;
}
