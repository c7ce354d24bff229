// The file operations the steps make, in the program's own terms. Each
// gives a FileStatus: done, or the error that stopped it.
//
// Copies: the destination is written under a temporary name in its own
// folder, flushed to disk and renamed into place, so that no destination is
// ever seen half-written, not even a new one. The outcome is that of
// CopyFileA: bytes, read-only flag and last-write time copied; a read-only
// destination refused (access denied); an existing destination kept when
// asked (file exists). No temporary file is left after a failure.
//
// Every operation retries transient locks (see retry.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fileservices/content_hash.h"
#include "fileservices/file_error.h"
#include "fileservices/file_stream.h"
#include "fileservices/file_time.h"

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

// Called with the complete copy, just before it takes its destination's
// name, and the hash of the bytes copied.
using BeforeCopyRename = std::function<FileError(const std::string& tempPath, const ContentHash& copied)>;

// Copies `from` to `to`. `beforeRename`, when given, is called just before
// the copy takes `to`'s name (see file_stream.h).
FileStatus CopySafely(const std::string& from, const std::string& to, CopyMode mode,
                      const BeforeCopyRename& beforeRename = nullptr);

// Called with each block of a copy's source as it is read, in order.
using CopyWatcher = std::function<void(const void* data, std::size_t size)>;

// CopySafely in two steps: the copy made complete beside its destination
// first, put in its place later. Until Commit the destination is untouched;
// a copy dropped or destroyed without a successful Commit deletes its
// temporary file.
class PendingCopy {
 public:
  // Reads `from` whole into a temporary file beside `to`, hashing it, and
  // hands each block read to `watch` when one is given. The copy is not yet
  // flushed.
  FileStatus Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch = nullptr);
  // Prepare failed on `from` (a folder, the open, a read, the close), not on
  // the copy.
  bool sourceFailed() const { return sourceFailed_; }
  // The hash of the bytes copied, once prepared.
  const ContentHash& hash() const { return hash_; }
  // Puts the prepared copy in place as CopySafely does, `mode` deciding on
  // an existing destination; the flag and time are `from`'s as they were
  // before it was read. Without `renameWrittenThrough` the copy is flushed
  // but its rename is not written through: a later rename in the same
  // folder that is takes it to the disk.
  FileStatus Commit(CopyMode mode, const BeforeCopyRename& beforeRename = nullptr, bool renameWrittenThrough = true);
  // The copy complete and flushed under its temporary name, before Commit
  // (see ReplacementFile::Finish).
  FileStatus Finish();
  const std::string& tempPath() const { return out_.tempPath(); }
  void Abandon() { out_.Abandon(); }

 private:
  ReplacementFile::CommitOptions Options() const;

  ReplacementFile out_;
  std::string to_;
  bool readOnly_ = false;
  FileTimeStamp lastWrite_ = 0;
  bool sourceFailed_ = false;
  ContentHash hash_;
};

// Deletes a file. A missing file gives missing(), which callers take as done.
FileStatus RemoveFile(const std::string& path);

// Clears the read-only, hidden and system attributes (sets the attributes
// to normal), so that the file can be replaced and deleted. A missing path
// is no error to the callers. `wasReadOnly`, when not null, tells whether
// the file was read-only before.
FileStatus ClearReadOnly(const std::string& path, bool* wasReadOnly = nullptr);

// ClearReadOnly that keeps the archive bit: read-only, hidden and system
// cleared, the rest as it was.
FileStatus MakeNormalKeepingArchive(const std::string& path, bool* wasReadOnly = nullptr);

// The kept attributes of the file (not a folder) at `path`, read from its
// attributes alone. False when there is no file there.
bool FileAttributesOf(const std::string& path, std::uint32_t* attributes);

// A file (not a folder) whose read-only flag is set, by its attributes
// alone: the file is not opened.
bool IsReadOnlyFile(const std::string& path);

// When the file at `path` last changed in any way, its bytes, attributes,
// times or names (plat::GetFileChangeTime): a file rewritten with its size
// and last-write time put back still shows. None when it cannot be told.
std::optional<FileTimeStamp> ChangeTimeOf(const std::string& path);

// The permission bits (mode & 07777) of the file at `path` on a system
// that keeps them (POSIX); none where it keeps none (Windows) or they
// cannot be read.
std::optional<std::uint32_t> FileModeOf(const std::string& path);
// The same for a caller that must know them: `mode` none where the system
// keeps none; false, with `error`, when they cannot be read.
bool ReadFileMode(const std::string& path, std::optional<std::uint32_t>* mode, FileError* error);

// What a file's attributes, time and permission bits are put back to.
struct FileFlags {
  std::uint32_t attributes = 0;          // the kept attributes, exactly
  bool onlyReadOnly = false;             // only the read-only bit of `attributes` counts
  std::optional<std::uint32_t> mode;     // the permission bits, when known
  std::optional<FileTimeStamp> lastWrite;
};

// Puts `flags` on the file at `path` through a handle that does not follow
// a link at `path`: a link there is left as it is and its target untouched
// (the error's code is ERROR_STOPPED_ON_SYMLINK, IsStoppedOnLink). The
// time first, then the attributes, then the permission bits (which decide
// read-only on POSIX). Transient locks are retried.
FileStatus SetFileFlags(const std::string& path, const FileFlags& flags);
// Clears the read-only bit of the file at `path`, its other attributes
// kept, through a handle that does not follow a link at `path`.
FileStatus ClearReadOnlyNoFollow(const std::string& path);
// The error told of a link where none is followed.
bool IsStoppedOnLink(const FileError& error);

// Creates one folder level; its parent must exist.
FileStatus CreateFolder(const std::string& path);

// Removes a folder when it is empty; otherwise it stays (dir not empty).
FileStatus RemoveEmptyFolder(const std::string& path);
