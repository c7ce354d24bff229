#include "fileio/staging.h"

#include "fileio/file_changes.h"
#include "fileio/path_rules.h"

namespace {

FileStatus Refused() { return FileStatus{FileError{ErrorKind::kAccessDenied, 0}}; }

}  // namespace

Staging::Staging(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders)
    if (!folder.empty()) keys_.push_back(PathKey(folder));
}

bool Staging::Holds(const std::string& path) const {
  const std::string key = PathKey(path);
  // No way out of the folder through "..".
  if (("/" + key + "/").find("/../") != std::string::npos) return false;
  for (const std::string& folder : keys_) {
    if (key == folder) return true;
    if (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 && key[folder.size()] == '/')
      return true;
  }
  return false;
}

FileStatus Staging::MakeNormal(const std::string& path) const {
  if (!Holds(path)) return Refused();
  return ClearReadOnly(path);
}

FileStatus Staging::Remove(const std::string& path, bool makeNormalFirst) const {
  if (!Holds(path)) return Refused();
  if (makeNormalFirst) ClearReadOnly(path);
  return RemoveFile(path);
}

FileStatus Staging::RemoveFolderIfEmpty(const std::string& folder) const {
  if (!Holds(folder)) return Refused();
  return RemoveEmptyFolder(folder);
}

FileStatus Staging::Commit(ReplacementFile& file, const ReplacementFile::CommitOptions& options) const {
  if (!Holds(file.target())) {
    file.Abandon();
    return Refused();
  }
  return CommitReplacement(file, options) ? FileStatus{} : FileStatus{file.error()};
}
