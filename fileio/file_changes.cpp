/*
 * Makes the changes to files and folders through the platform calls and turns each outcome into a
 * FileStatus. Changes to flags go through a handle that follows no link, and are refused when the
 * file has other names. Both kinds of copy share ReadSource, CheckDestination and CopyBytes, which
 * fill a ReplacementFile beside the destination; a commit then gives it the destination's name.
 * CopySafely does this in one call, while PendingCopy keeps the filled file, its hash and the
 * source's flag and time between Prepare and Commit.
 */
#include "fileio/file_changes.h"

#include "fileio/aligned_buffer.h"
#include "fileio/path_rules.h"
#include "fileio/retry.h"
#include "fileio/system_time.h"
#include "platform/fileapi.h"
#include "platform/temp_names.h"

namespace {

FileStatus Done() { return FileStatus{}; }
// An error of kind kNone would read as success, so it is replaced by the unexplained one.
FileStatus Failed(const FileError& error) { return FileStatus{error.none() ? UnexplainedError() : error}; }
FileStatus LastError() { return Failed(ErrorFromCode(plat::GetLastError())); }

FileStatus StatusOf(plat::BOOL result) { return result ? Done() : LastError(); }

}  // namespace

FileStatus RemoveFile(const std::string& path) {
  return FileStatus{RetryTransient(path, [&] { return plat::DeleteFileA(path.c_str()) != 0; })};
}

FileStatus ClearReadOnly(const std::string& path, bool* wasReadOnly) {
  // Read before the attributes are set, since setting them to normal wipes the bit. When they
  // cannot be read, the answer is false.
  if (wasReadOnly) {
    plat::WIN32_FILE_ATTRIBUTE_DATA data;
    *wasReadOnly = plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data) &&
                   (data.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  }
  return FileStatus{RetryTransient(
      path, [&] { return plat::SetFileAttributesA(path.c_str(), plat::FILE_ATTRIBUTE_NORMAL) != 0; })};
}

FileStatus MakeNormalKeepingArchive(const std::string& path, bool* wasReadOnly) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  const bool read = plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data) != 0;
  if (wasReadOnly) *wasReadOnly = read && (data.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  const plat::DWORD kept = read ? data.dwFileAttributes & plat::FILE_ATTRIBUTE_ARCHIVE : 0;
  // Normal stands for no other attribute, so it is used only when there is no archive bit to keep:
  // archive with read-only becomes archive alone, and read-only alone becomes normal.
  const plat::DWORD attributes = kept ? kept : plat::FILE_ATTRIBUTE_NORMAL;
  return FileStatus{
      RetryTransient(path, [&] { return plat::SetFileAttributesA(path.c_str(), attributes) != 0; })};
}

namespace {

// Opens `path` with OpenFileNoFollow, hands the handle to `set` and closes
// it; the first failure's code is the one kept.
bool WithNoFollowHandle(const std::string& path, const std::function<bool(plat::HANDLE)>& set) {
  const plat::HANDLE h = plat::OpenFileNoFollow(path.c_str());
  if (h == plat::INVALID_HANDLE_VALUE) return false;
  const bool done = set(h);
  // Closing the handle can overwrite the last error, so the code of a failed `set` is saved before
  // the close and put back after it. If only the close fails, its own code stands.
  const plat::DWORD code = done ? 0 : plat::GetLastError();
  const bool closed = plat::CloseHandle(h) != 0;
  if (!done) plat::SetLastError(code);
  return done && closed;
}

// Whether the open file has names besides the one it was opened by (false
// when the system cannot tell).
bool HasOtherNames(plat::HANDLE file) {
  plat::DWORD links = 1;
  return plat::GetFileLinkCountByHandle(file, &links) && links > 1;
}

// Sets what `set` sets through a handle that does not follow a link at
// `path`, unless the file has other names, which would change with it.
FileStatus SetThroughOwnName(const std::string& path, const std::function<bool(plat::HANDLE)>& set) {
  // A file with other names ends the attempt as if it had succeeded, because trying again would
  // not change that; this flag then turns the result into HasLinksError. It is set afresh on each
  // attempt.
  bool linked = false;
  const FileError error = RetryTransient(path, [&] {
    return WithNoFollowHandle(path, [&](plat::HANDLE h) {
      linked = HasOtherNames(h);
      return linked || set(h);
    });
  });
  if (!error.none()) return Failed(error);
  return linked ? Failed(HasLinksError()) : Done();
}

}  // namespace

FileStatus SetFileFlags(const std::string& path, const FileFlags& flags) {
  // The attributes kept as they are where only read-only counts (read
  // through the path: a read, which changes nothing).
  std::uint32_t attributes = flags.attributes & kKeptAttributes;
  // Read-only comes from `flags` and the other kept bits from the file as it is now. If the file's
  // attributes cannot be read, archive stands in for them, so a request for read-only gives
  // archive with read-only.
  if (flags.onlyReadOnly) {
    plat::WIN32_FILE_ATTRIBUTE_DATA data;
    const std::uint32_t now = plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)
                                  ? data.dwFileAttributes & kKeptAttributes & ~kAttributeReadOnly
                                  : kAttributeArchive;
    attributes = now | (flags.attributes & kAttributeReadOnly);
  }
  return SetThroughOwnName(path, [&](plat::HANDLE h) {
    // Each failure ends the sequence, and what was set before it stays set; a retry starts again
    // from the time.
    if (flags.lastWrite) {
      const plat::FILETIME time = SystemTimeOf(*flags.lastWrite);
      if (!plat::SetFileTime(h, &time)) return false;
    }
    if (!plat::SetFileAttributesByHandle(h, attributes)) return false;
    return !flags.mode || plat::SetFileModeByHandle(h, *flags.mode) != 0;
  });
}

FileStatus ClearReadOnlyNoFollow(const std::string& path) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  // A path that is not there stops here with the system's error, before a handle is opened.
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)) return LastError();
  const plat::DWORD attributes = data.dwFileAttributes & kKeptAttributes & ~kAttributeReadOnly;
  return SetThroughOwnName(path, [&](plat::HANDLE h) { return plat::SetFileAttributesByHandle(h, attributes) != 0; });
}

FileStatus RemoveTemporaryFile(const std::string& path) {
  if (!plat::IsTempName(NamePart(path))) return Failed(FileError{ErrorKind::kAccessDenied, 0});
  // The result is dropped on purpose of the next call: the deletion is tried even if the flag
  // could not be cleared, and its status is the one the caller gets.
  ClearReadOnlyNoFollow(path);
  return RemoveFile(path);
}

FileStatus CreateFolder(const std::string& path) { return StatusOf(plat::CreateDirectoryA(path.c_str(), nullptr)); }

FileStatus CreateOwnFolder(const std::string& path) {
  plat::OWN_FOLDER_RIGHTS rights{0};
  return StatusOf(plat::CreateDirectoryA(path.c_str(), &rights));
}

FileStatus RemoveEmptyFolder(const std::string& path) { return StatusOf(plat::RemoveDirectoryA(path.c_str())); }

namespace {

// The source of a copy: there, and no folder. Its attributes go to `source`.
FileStatus ReadSource(const std::string& from, plat::WIN32_FILE_ATTRIBUTE_DATA* source) {
  // The attributes are taken before the content is opened, so a folder is reported as kNotAFile,
  // and the caller holds the flag and time from before the read.
  if (!plat::GetFileAttributesExA(from.c_str(), plat::GetFileExInfoStandard, source)) return LastError();
  if (source->dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return Failed(NotAFileError());
  return Done();
}

// Why the destination of a copy refuses it, if it does: kept when asked, a
// folder, read-only.
FileStatus CheckDestination(const std::string& to, CopyMode mode) {
  plat::WIN32_FILE_ATTRIBUTE_DATA destination;
  if (plat::GetFileAttributesExA(to.c_str(), plat::GetFileExInfoStandard, &destination)) {
    // Tested before the other two, so in this mode a folder or a read-only file at `to` also gives
    // "file exists".
    if (mode == CopyMode::kKeepExisting) return Failed(ErrorFromCode(plat::ERROR_FILE_EXISTS));
    if (destination.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return Failed(NotAFileError());
    if (destination.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY)
      return Failed(ErrorFromCode(plat::ERROR_ACCESS_DENIED));
  } else if (plat::GetLastError() != plat::ERROR_FILE_NOT_FOUND) {
    return LastError();
  }
  return Done();
}

// Copies the bytes of `from` into `out`, begun beside `to`: each block to
// `hasher` and `watch` when given. `sourceFailed` tells whether a failure
// was `from`'s.
FileStatus CopyBytes(const std::string& from, const std::string& to, ReplacementFile& out, ContentHasher* hasher,
                     const CopyWatcher& watch, bool* sourceFailed) {
  *sourceFailed = true;
  // The source is opened before the temporary file is begun, so an unreadable source creates
  // nothing beside `to`. `sourceFailed` is true during the open and false once the destination is
  // the one that can fail.
  InputFile in;
  const FileError opened = RetryTransient(from, [&] { return in.Open(from); });
  if (!opened.none()) return Failed(opened);
  *sourceFailed = false;
  if (!out.Begin(to)) return Failed(out.error());

  constexpr std::size_t kChunk = 1 << 18;
  const AlignedBuffer buffer(kChunk);
  for (;;) {
    // Blocks hold 262,144 bytes: a file of 600,000 gives two full ones, one of 75,712 and then 0.
    // A failed read can give 0 too, so the test after the loop tells the end from a failure.
    const std::size_t n = in.ReadSome(buffer.data(), kChunk);
    if (n == 0) break;
    if (hasher) hasher->Add(buffer.data(), n);
    if (watch) watch(buffer.data(), n);
    if (!out.Write(buffer.data(), n)) return Failed(out.error());
  }
  // A failed read or close means that the bytes written cannot be taken as the whole source, so
  // the temporary file is dropped. A failure without an error of its own is reported as a read
  // fault.
  if (in.failed() || !in.Close()) {
    *sourceFailed = true;
    out.Abandon();
    return Failed(in.error().none() ? ErrorFromCode(plat::ERROR_READ_FAULT) : in.error());
  }
  return Done();
}

}  // namespace

FileStatus CopySafely(const std::string& from, const std::string& to, CopyMode mode,
                      const BeforeCopyRename& beforeRename) {
  plat::WIN32_FILE_ATTRIBUTE_DATA source;
  if (const FileStatus there = ReadSource(from, &source); !there) return there;
  if (const FileStatus refused = CheckDestination(to, mode); !refused) return refused;

  ReplacementFile out;
  // Hashed only for a caller that enters the copy in the journal.
  ContentHasher hasher;
  bool sourceFailed = false;
  if (const FileStatus copied = CopyBytes(from, to, out, beforeRename ? &hasher : nullptr, nullptr, &sourceFailed);
      !copied)
    return copied;

  ReplacementFile::CommitOptions options;
  // The mode goes to the commit as well, because a file can appear at `to` while the bytes are
  // being copied, after CheckDestination looked.
  options.replaceExisting = mode == CopyMode::kReplace;
  options.readOnly = (source.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  options.lastWriteTime = StampOf(source.ftLastWriteTime);
  if (beforeRename) {
    // Captures locals by reference, which holds because the commit is made before this function
    // returns. Without a finished hash `beforeRename` is not called, and the error is returned in
    // its place.
    options.beforeRename = [&](const std::string& temp) {
      ContentHash copied;
      if (!hasher.Finish(&copied)) return UnexplainedError();
      return beforeRename(temp, copied);
    };
  }
  return CommitReplacement(out, options) ? Done() : Failed(out.error());
}

// ---- PendingCopy ----

FileStatus PendingCopy::Prepare(const std::string& from, const std::string& to, const CopyWatcher& watch) {
  // Drops a copy left from an earlier Prepare, so the object can be used again.
  out_.Abandon();
  to_ = to;
  // Set before ReadSource, so a missing source or a folder counts as the source's failure;
  // CopyBytes then sets it for its own stages.
  sourceFailed_ = true;
  plat::WIN32_FILE_ATTRIBUTE_DATA source;
  if (const FileStatus there = ReadSource(from, &source); !there) return there;
  readOnly_ = (source.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  lastWrite_ = StampOf(source.ftLastWriteTime);
  ContentHasher hasher;
  const FileStatus copied = CopyBytes(from, to, out_, &hasher, watch, &sourceFailed_);
  if (!copied) return copied;
  // The bytes are all written by now, but a copy without a hash is not kept. `sourceFailed_` is
  // false here, since the source was read in full.
  if (!hasher.Finish(&hash_)) {
    out_.Abandon();
    return Failed(UnexplainedError());
  }
  return Done();
}

// Finish and Commit both start from these options, so the two ask for the same flag and time.
ReplacementFile::CommitOptions PendingCopy::Options() const {
  ReplacementFile::CommitOptions options;
  options.readOnly = readOnly_;
  options.lastWriteTime = lastWrite_;
  return options;
}

FileStatus PendingCopy::Finish() { return FinishReplacement(out_, Options()) ? Done() : Failed(out_.error()); }

FileStatus PendingCopy::Commit(CopyMode mode, const BeforeCopyRename& beforeRename, bool renameWrittenThrough) {
  // The destination is looked at here and not in Prepare, as it may change between the two. A
  // refusal drops the prepared copy, so another attempt needs a new Prepare.
  if (const FileStatus refused = CheckDestination(to_, mode); !refused) {
    out_.Abandon();
    return refused;
  }
  ReplacementFile::CommitOptions options = Options();
  options.replaceExisting = mode == CopyMode::kReplace;
  options.renameWrittenThrough = renameWrittenThrough;
  if (beforeRename) options.beforeRename = [&](const std::string& temp) { return beforeRename(temp, hash_); };
  return CommitReplacement(out_, options) ? Done() : Failed(out_.error());
}

// ---- ReplacementFile's commit ----

bool CommitReplacement(ReplacementFile& file, const ReplacementFile::CommitOptions& options) {
  return file.Commit(options);
}

bool CommitReplacement(ReplacementFile& file) { return CommitReplacement(file, ReplacementFile::CommitOptions()); }

bool FinishReplacement(ReplacementFile& file, const ReplacementFile::CommitOptions& options) {
  return file.Finish(options);
}
