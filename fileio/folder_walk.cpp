/*
 * Opens folders as handles and walks down from one to the next, each step taken relative to a
 * folder already held. Open and OpenIn both end in Take, which stores the handle and asks the
 * system for the path that goes with it; Release closes it. Walk gathers the folders in held_,
 * start first. The path functions at the end work on text alone and split at either separator.
 */
#include "fileio/folder_walk.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "fileio/file_ops.h"
#include "fileio/path_rules.h"
#include "platform/fileapi.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder's own name for the system: without its trailing separators, but
// a root keeps its own ("C:" alone is the drive's current folder).
std::string FolderName(const std::string& folder) {
  if (!PathRoot(folder).empty() && IsRootFolder(folder)) return PathRoot(folder);
  return WithoutTrailingSeparators(folder);
}

FileError LastError() {
  const plat::DWORD code = plat::GetLastError();
  // ERROR_DIRECTORY becomes the not-a-file error, which Walk turns into kNotAFolder.
  return code == plat::ERROR_DIRECTORY ? NotAFileError() : ErrorFromCode(code);
}

}  // namespace

HeldFolder::~HeldFolder() { Release(); }

// The other object is left with null, so its destructor does not close the handle moved here.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

// Nothing was written through the handle: a close that fails loses nothing.
void HeldFolder::Release() {
  if (handle_) plat::CloseFolder(handle_);
  handle_ = nullptr;
  path_.clear();
}

bool HeldFolder::Take(void* handle, FileError* error) {
  Release();
  if (handle == plat::INVALID_HANDLE_VALUE) {
    *error = LastError();
    return false;
  }
  handle_ = handle;
  std::string path(plat::MAX_PATH + 1, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    // A result below the buffer's size is the path's length; a larger or equal one is the size to
    // try next, with three calls at most.
    const plat::DWORD n = plat::GetHeldFolderPath(handle_, static_cast<plat::DWORD>(path.size()), &path[0]);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      // The separator the path already uses.
      if (!IsSeparator(path.back())) path += path.find('/') != std::string::npos ? '/' : '\\';
      path_ = path;
      return true;
    }
    path.assign(n, '\0');
  }
  *error = LastError();
  Release();
  return false;
}

bool HeldFolder::Open(const std::string& path, FileError* error) {
  return Take(plat::OpenFolder(FolderName(path).c_str()), error);
}

bool HeldFolder::OpenIn(const HeldFolder& parent, const std::string& name, FileError* error) {
  if (!parent.held()) {
    *error = ErrorFromCode(plat::ERROR_INVALID_HANDLE);
    return false;
  }
  // The parent's handle is used before Take releases anything, so an object may be its own parent
  // and move down to a subfolder.
  return Take(plat::OpenFolderIn(parent.handle_, name.c_str()), error);
}

std::optional<FolderIdentity> HeldFolder::identity() const {
  plat::FOLDER_IDENTITY id{};
  if (!handle_ || !plat::GetHeldFolderIdentity(handle_, &id)) return std::nullopt;
  return FolderIdentity{id.volume, id.index};
}

WalkEnd FolderWalk::Walk(const std::string& start, const std::vector<std::string>& names, FileError* error) {
  held_.clear();
  const auto ended = [&](const FileError& why) {
    *error = why;
    if (IsStoppedOnLink(why)) return WalkEnd::kIsLink;
    if (why.notThere()) return WalkEnd::kMissing;
    if (why.is(ErrorKind::kNotAFile)) return WalkEnd::kNotAFolder;
    return WalkEnd::kFailed;
  };
  FileError why;
  HeldFolder first;
  // When the start cannot be opened held_ stays empty, and reached() must not be called; a later
  // failure leaves the folders opened so far held.
  if (!first.Open(start, &why)) return ended(why);
  held_.push_back(std::move(first));
  for (const std::string& name : names) {
    HeldFolder next;
    if (!next.OpenIn(held_.back(), name, &why)) return ended(why);
    held_.push_back(std::move(next));
  }
  return WalkEnd::kReached;
}

std::vector<std::string> PathNames(const std::string& path) {
  std::vector<std::string> names;
  std::string name;
  for (char c : path) {
    if (!IsSeparator(c)) {
      name += c;
      continue;
    }
    if (!name.empty()) names.push_back(name);
    name.clear();
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

std::vector<std::string> NamesBelow(const std::string& folder, const std::string& path) {
  const std::vector<std::string> names = PathNames(path);
  // Names are skipped by count, not compared: for "C:\a" and "C:\a\b\c" two are skipped, leaving
  // "b" and "c". The minimum keeps a shorter `path` from being overrun.
  const std::size_t skipped = std::min(PathNames(folder).size(), names.size());
  return std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(skipped), names.end());
}

std::string PathRoot(const std::string& path) {
  // "C:a" has no separator after the colon and falls through to the empty root of a relative path.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return path.substr(0, 2) + path[2];
  if (path.empty() || !IsSeparator(path[0])) return std::string();
  if (path.size() < 2 || !IsSeparator(path[1])) return path.substr(0, 1);
  // Two separators: a share ("\\srv\share\"), or a path given whole to the
  // system ("\\?\C:\", "\\?\UNC\srv\share\").
  const std::vector<std::string> names = PathNames(path);
  std::size_t count = 2;
  if (!names.empty() && (names[0] == "?" || names[0] == ".")) {
    const bool unc = names.size() > 1 && (names[1] == "UNC" || names[1] == "unc");
    // With "UNC" the root takes "?", "UNC", the server and the share; otherwise "?" and the drive.
    count = unc ? 4 : 2;
  }
  std::string root = path.substr(0, 2);
  for (std::size_t i = 0; i < count && i < names.size(); ++i) root += names[i] + path[0];
  return root;
}

bool IsRootFolder(const std::string& folder) {
  const std::string root = PathRoot(folder);
  // "\\srv\share" has two names, as its root does, so it is a root; "\\srv\share\a" has three and
  // is not.
  return !root.empty() && PathNames(folder).size() <= PathNames(root).size();
}
