// The raw changes to files and folders, in the program's own terms. Each
// gives a FileStatus: done, or the error that stopped it.
//
// Only the file layer, the journal and the restore's door
// (restore/restore_files.cpp) see this header: a step changes a user's file
// through the run's door (journal/user_files.h), which enters each change
// before it is made, a restore through its own (restore/restore_files.h),
// and a staged file is changed through the staging folders' door
// (fileio/staging.h), which checks that it lies in one. The include roots of
// the layers above hide it.
//
// Copies: the destination is written under a temporary name in its own
// folder, flushed to disk and renamed into place, so that no destination is
// ever seen half-written, not even a new one. The outcome is that of
// CopyFileA: bytes, read-only flag and last-write time copied; a read-only
// destination refused (access denied); an existing destination kept when
// asked (file exists). No temporary file is left after a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fileio/content_hash.h"
#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/file_time.h"

// Called with the complete copy, just before it takes its destination's
// name, and the hash of the bytes copied.
using BeforeCopyRename = std::function<FileError(const std::string& tempPath, const ContentHash& copied)>;

// Copies `from` to `to`. `beforeRename`, when given, is called just before
// the copy takes `to`'s name (see file_stream.h).
FileStatus CopySafely(const std::string& from, const std::string& to, CopyMode mode,
                      const BeforeCopyRename& beforeRename = nullptr);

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
// read-only on POSIX). Transient locks are retried. A file with other names
// (hard links) is left as it is, since they would change with it: the error
// is then HasLinksError() (kind kHasLinks).
FileStatus SetFileFlags(const std::string& path, const FileFlags& flags);
// Clears the read-only bit of the file at `path`, its other attributes
// kept, through a handle that does not follow a link at `path`; a file with
// other names is left as SetFileFlags leaves one.
FileStatus ClearReadOnlyNoFollow(const std::string& path);
// Removes a temporary file the program left (its name one of
// platform/temp_names.h's; any other is refused, access denied): its
// read-only flag cleared through a handle that follows no link, so that a
// link with such a name, which the program never makes, goes alone and
// its target keeps its flag.
FileStatus RemoveTemporaryFile(const std::string& path);
// Creates one folder level; its parent must exist.
FileStatus CreateFolder(const std::string& path);
// CreateFolder for a folder of the program's own that only its creator and
// the administrators may write (plat::OWN_FOLDER_RIGHTS): the runs folder
// and a run folder.
FileStatus CreateOwnFolder(const std::string& path);

// Removes a folder when it is empty; otherwise it stays (dir not empty).
FileStatus RemoveEmptyFolder(const std::string& path);

// Puts a replacement file's new content in place (ReplacementFile's
// Commit), or completes it under its temporary name first (Finish).
bool CommitReplacement(ReplacementFile& file, const ReplacementFile::CommitOptions& options);
bool CommitReplacement(ReplacementFile& file);
bool FinishReplacement(ReplacementFile& file, const ReplacementFile::CommitOptions& options);
