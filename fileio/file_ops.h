// What the program asks of a path before it changes anything, in its own
// terms: what is there, and its facts. The changes themselves are in
// file_changes.h, which only the file layer and the journal's door
// (journal/user_files.h), the restore's (restore/restore_files.h) and the
// staging folders' (fileio/staging.h) see.
//
// Every operation retries transient locks (see retry.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fileio/content_hash.h"
#include "fileio/file_error.h"
#include "fileio/file_stream.h"
#include "fileio/file_time.h"

struct FileStatus {
  FileError error;  // none when done

  bool ok() const { return error.none(); }
  explicit operator bool() const { return ok(); }
  // Neither the path nor a folder on its way was there.
  bool missing() const { return error.notThere(); }
  // A copy that was to keep an existing destination found one.
  bool alreadyThere() const { return error.is(ErrorKind::kExists); }
};

// What is at a path.
enum class Presence {
  kMissing,     // nothing: neither the entry nor, maybe, its folder
  kFile,        // a file that can be opened for reading
  kFolder,      // a folder
  kUnreadable,  // something that cannot be read: locked, no permission, or
                // any other error of the query
};
// `error`, when not null, gets why the path is kUnreadable, or, for
// kMissing, whether the entry or a folder on its way is not there.
Presence Probe(const std::string& path, FileError* error = nullptr);

// The attributes of a file that a run's journal keeps and a restore puts
// back, as the file layer reads them: the Windows bits (the POSIX layer
// gives read-only, from the owner write bit, and archive on every file).
constexpr std::uint32_t kAttributeReadOnly = 0x01;
constexpr std::uint32_t kAttributeHidden = 0x02;
constexpr std::uint32_t kAttributeSystem = 0x04;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint32_t kKeptAttributes = kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;

// What is at a path, with what the installs decide on.
struct FileFacts {
  Presence presence = Presence::kMissing;
  FileError error;               // as Probe gives it
  FileTimeStamp lastWrite = 0;   // a file or folder: its last-write time
  bool readOnly = false;         // a file or folder: its read-only flag
  std::uint32_t attributes = 0;  // a file or folder: its kept attributes (kKeptAttributes)
  std::uint64_t size = 0;        // a file: its size in bytes
  bool link = false;             // the path is a symbolic link, junction or other reparse point
  // When the file last changed in any way; only where a caller asked for it
  // (ChangeTimeOf), none when the system cannot tell.
  std::optional<FileTimeStamp> changed;
};
FileFacts Inspect(const std::string& path);

enum class CopyMode { kReplace, kKeepExisting };

// Called with each block of a copy's source as it is read, in order.
using CopyWatcher = std::function<void(const void* data, std::size_t size)>;

// Whether `path` is a symbolic link, junction or other reparse point
// itself (a dangling one too), read from its attributes alone.
bool IsLinkAt(const std::string& path);

// The kept attributes of the file (not a folder) at `path`, read from its
// attributes alone. False when there is no file there.
bool FileAttributesOf(const std::string& path, std::uint32_t* attributes);

// When the file at `path` last changed in any way, its bytes, attributes,
// times or names (plat::GetFileChangeTime): a file rewritten with its size
// and last-write time put back still shows. None when it cannot be told.
std::optional<FileTimeStamp> ChangeTimeOf(const std::string& path);

// The permission bits (mode & 07777) of the file at `path` on a system
// that keeps them (POSIX): `mode` none where the system keeps none
// (Windows); false, with `error`, when they cannot be read.
bool ReadFileMode(const std::string& path, std::optional<std::uint32_t>* mode, FileError* error);

// How many names the file at `path` has (hard links; a link's target's):
// its attributes, times and permission bits belong to all of them. 1 when
// the system cannot tell.
std::uint32_t LinkCount(const std::string& path);

// The error told of a link where none is followed.
bool IsStoppedOnLink(const FileError& error);
