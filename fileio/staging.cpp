/*
 * Guards changes to shipped files by checking each path against folder keys before passing the
 * call on. Two sets of folders are kept: `keys_`, spelled as the caller gave them, answers Holds,
 * and `reserved_` with its full-path keys answers Reserves. Holds compares spelling only and gates
 * every change, whereas Reserves also asks the system for folder identities and changes nothing.
 * The constructor fills both sets, and no method alters them afterwards.
 */
#include "fileio/staging.h"

#include <algorithm>

#include "fileio/file_changes.h"
#include "fileio/full_path.h"
#include "fileio/path_rules.h"

namespace {

FileStatus Refused() { return FileStatus{FileError{ErrorKind::kAccessDenied, 0}}; }

// Whether the path key `key` is `folder`'s or lies below it.
bool AtOrBelow(const std::string& key, const std::string& folder) {
  if (key == folder) return true;
  // The separator check keeps siblings apart: "/p/ab" starts with "/p/a" but has 'b' where '/'
  // must stand, so it is not below it.
  return key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 && key[folder.size()] == '/';
}

// How many folders on a path's way up are looked at: more than any real
// path has.
constexpr int kMostFoldersUp = 512;

}  // namespace

std::vector<std::string> StagingFoldersOf(const std::string& programDir) {
  std::vector<std::string> folders;
  // The name is joined on directly, so "p/" gives "p/temp_databases"; without its separator the
  // folder would come out wrong.
  for (const char* name : kStagingFolderNames) folders.push_back(programDir + name);
  return folders;
}

std::vector<std::string> OwnFoldersOf(const std::string& programDir) {
  std::vector<std::string> folders = StagingFoldersOf(programDir);
  folders.push_back(programDir + kRunFoldersName);
  return folders;
}

std::vector<FolderIdentity> IdentitiesOf(const std::vector<std::string>& folders) {
  std::vector<FolderIdentity> identities;
  for (const std::string& folder : folders)
    if (const std::optional<FolderIdentity> id = IdentityOf(folder)) identities.push_back(*id);
  return identities;
}

Staging::Staging(const std::vector<std::string>& folders, const std::vector<std::string>& ownFolders) {
  for (const std::string& folder : folders)
    if (!folder.empty()) keys_.push_back(PathKey(folder));
  std::vector<std::string> reserved = folders;
  reserved.insert(reserved.end(), ownFolders.begin(), ownFolders.end());
  for (const std::string& folder : reserved) {
    if (folder.empty()) continue;
    const std::string key = PathKey(WithoutTrailingSeparators(FullPath(folder)));
    // A folder named in both lists is kept once, so `reserved_` and `reservedKeys_` stay in step,
    // entry for entry.
    if (std::find(reservedKeys_.begin(), reservedKeys_.end(), key) != reservedKeys_.end()) continue;
    reserved_.push_back(folder);
    reservedKeys_.push_back(key);
    // Taken from the first folder that is not empty: a full path of "/p/s/" gives "/p/". Reserves
    // stops its climb there, so the reserved folders are expected to share this parent.
    if (home_.empty()) home_ = FolderPart(WithoutTrailingSeparators(FullPath(folder)));
  }
}

// Tries the cheap text comparison first, then climbs the path's folders comparing identities,
// which finds a reserved folder reached through a link.
bool Staging::Reserves(const std::string& path) const {
  if (path.empty()) return false;
  const std::string full = FullPath(path);
  const std::string key = PathKey(full);
  for (const std::string& folder : reservedKeys_)
    if (AtOrBelow(key, folder)) return true;
  const std::vector<FolderIdentity> identities = IdentitiesOf(reserved_);
  // When none of the reserved folders exists, no identity can match and the climb is needless.
  if (identities.empty()) return false;
  const std::optional<FolderIdentity> home = IdentityOf(home_);
  // Each folder on the way up, as the system finds it now, up to the folder
  // that holds the reserved ones (nothing above it is one of them) or the
  // root (which never is).
  std::string folder = FolderPart(full);
  for (int up = 0; up < kMostFoldersUp && !folder.empty(); ++up) {
    const std::string parent = FolderPart(WithoutTrailingSeparators(folder));
    // At a root the parent gets no shorter: "/" gives "/" again, and "D:\" gives an empty string.
    if (parent.size() >= folder.size() || parent.empty()) break;  // the root
    if (PathKey(folder) == PathKey(home_)) break;
    const std::optional<FolderIdentity> id = IdentityOf(folder);
    if (id && std::find(identities.begin(), identities.end(), *id) != identities.end()) return true;
    // Stops at the home folder even when it is reached under another spelling. A folder without an
    // identity, such as one not yet made, is passed over and the climb goes on.
    if (id && home && *id == *home) break;
    folder = parent;
  }
  return false;
}

// The slashes added at both ends let a ".." that begins or ends the key be found as well, while a
// name like "..b" is allowed.
bool Staging::Holds(const std::string& path) const {
  const std::string key = PathKey(path);
  // No way out of the folder through "..".
  if (("/" + key + "/").find("/../") != std::string::npos) return false;
  for (const std::string& folder : keys_)
    if (AtOrBelow(key, folder)) return true;
  return false;
}

FileStatus Staging::MakeNormal(const std::string& path) const {
  if (!Holds(path)) return Refused();
  return ClearReadOnly(path);
}

FileStatus Staging::Remove(const std::string& path, bool makeNormalFirst) const {
  if (!Holds(path)) return Refused();
  // The result is ignored because the removal that follows decides the outcome.
  if (makeNormalFirst) ClearReadOnly(path);
  return RemoveFile(path);
}

FileStatus Staging::RemoveFolderIfEmpty(const std::string& folder) const {
  if (!Holds(folder)) return Refused();
  return RemoveEmptyFolder(folder);
}

FileStatus Staging::Commit(ReplacementFile& file, const ReplacementFile::CommitOptions& options) const {
  if (!Holds(file.target())) {
    // Drops the prepared content before refusing, so the target is never touched.
    file.Abandon();
    return Refused();
  }
  return CommitReplacement(file, options) ? FileStatus{} : FileStatus{file.error()};
}
