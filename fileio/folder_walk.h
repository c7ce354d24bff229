// Folders known by what they are, not by the text that names them: a
// folder's identity, a folder held open, and a walk down from a folder one
// name at a time that follows no link.
//
// A held folder stays the folder it was when it was opened: on Windows it
// can be neither renamed nor removed while it is held; its path() leads to
// it and to nothing else (on Linux through the process's own descriptor),
// whatever is renamed, or swapped for a link, meanwhile. So a change made
// under a held folder's path() is made where it was checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fileio/file_error.h"
#include "fileio/folder_identity.h"

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(HeldFolder&& other) noexcept;
  HeldFolder& operator=(HeldFolder&& other) noexcept;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Holds the folder `path` (with or without its separator), following a
  // link on the way to it or at it. False, with `error`, when it cannot:
  // notThere() when it is not there, kNotAFile when it is a file.
  bool Open(const std::string& path, FileError* error);
  // Holds the folder `name` (one name) in `parent`, never following a link
  // at `name`: a link of any kind gives an error IsStoppedOnLink tells.
  bool OpenIn(const HeldFolder& parent, const std::string& name, FileError* error);

  bool held() const { return handle_ != nullptr; }
  // Its identity; none when the system gives folders none.
  std::optional<FolderIdentity> identity() const;
  // The path that names it while it is held, with its separator; "" when
  // nothing is held.
  const std::string& path() const { return path_; }

 private:
  bool Take(void* handle, FileError* error);
  void Release();

  void* handle_ = nullptr;  // the file layer's handle
  std::string path_;
};

// How a walk ended.
enum class WalkEnd {
  kReached,     // every folder is held, the last one reached
  kIsLink,      // a name on the way is a link: it was not followed
  kMissing,     // the start, or a folder on the way, is not there
  kNotAFolder,  // the start, or a name on the way, is a file
  kFailed,      // a folder could not be opened (`error` says why)
};

// A walk down from a folder: the start held (a link on the way to it or at
// it followed), then each name below it, relative to the folder before and
// never through a link. Every folder stays held until the walk goes.
class FolderWalk {
 public:
  WalkEnd Walk(const std::string& start, const std::vector<std::string>& names, FileError* error);
  // The folders held, the start first; the last is the one reached.
  const std::vector<HeldFolder>& held() const { return held_; }
  const HeldFolder& reached() const { return held_.back(); }

 private:
  std::vector<HeldFolder> held_;
};

// The names of a path, its separators aside: "C:\a\b\" gives "C:", "a",
// "b"; "\\srv\share\a" gives "srv", "share", "a"; "/a" gives "a".
std::vector<std::string> PathNames(const std::string& path);
// The names of `path` below `folder`, which holds it (PathNames of `path`
// past those of `folder`).
std::vector<std::string> NamesBelow(const std::string& folder, const std::string& path);
// The root an absolute path starts from, with its separator: "/", "C:\",
// "\\srv\share\" (and "\\?\C:\" or "\\?\UNC\srv\share\" for those forms);
// "" for a relative path.
std::string PathRoot(const std::string& path);
// Whether `folder` is a root: a drive's, a share's, or the file system's.
bool IsRootFolder(const std::string& folder);
