#include "fileio/folder_identity.h"

#include "fileio/path_rules.h"
#include "platform/fileapi.h"

namespace {

// A folder's own name for the system: without its trailing separators, but
// a drive's root keeps its own ("C:" alone is the drive's current folder).
std::string FolderName(const std::string& folder) {
  std::string name = WithoutTrailingSeparators(folder);
  if (!name.empty() && name.back() == ':' && name.size() < folder.size()) name += folder[name.size()];
  return name;
}

}  // namespace

std::optional<FolderIdentity> IdentityOf(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  plat::FOLDER_IDENTITY id{};
  if (!plat::GetFolderIdentity(FolderName(folder).c_str(), &id)) return std::nullopt;
  return FolderIdentity{id.volume, id.index};
}
