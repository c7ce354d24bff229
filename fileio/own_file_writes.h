// The writes that only the run's own files may use: its log, journals,
// notes and record. Each of them writes a file in place or without a flush,
// which a user's file must never be written by: the include roots of the
// step layers (install, settings, databases, deploy, convert) and of the
// restore tool hide this header. A step changes a user's file through the
// journal's door (journal/user_files.h).
#pragma once

#include <cstdint>
#include <string>

#include "fileio/file_error.h"

// Writes `bytes` as the whole of the file `path`, through a replacement
// file that is not flushed (CommitOptions::durable false): for the run's
// own notes. False, with `error` (when not null) saying why, when it cannot.
bool WriteNote(const std::string& path, const std::string& bytes, FileError* error = nullptr);

// A file that text is appended to in place: opened (or created) as it is,
// written at its end, never replaced through a temporary file. For the run's
// log, which must never get in the way: nothing here retries a lock, and a
// failure just ends the append.

class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();  // closes the file if still open
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens the file for writing at its end, creating it when missing. False
  // when it cannot be opened (read-only, locked, no folder, a link at
  // `path`, ...).
  bool Open(const std::string& path);
  // The file was empty, or its last byte is a line feed.
  bool endsInLineFeed() const { return endsInLineFeed_; }
  // Writes all the bytes at the end; false (and the file closed) on failure.
  bool Write(const std::string& bytes);
  // Flushes what was written to the disk; false (and the file closed) on
  // failure.
  bool Flush();
  // Flushes to the disk (unless not `flush`) and closes; false when either
  // fails.
  bool Close(bool flush = true);
  bool IsOpen() const { return handle_ != nullptr; }
  // Why the last open, write, flush or close failed.
  const FileError& error() const { return error_; }

 private:
  // Keeps the error of the call that just failed and closes the file.
  void Fail();

  void* handle_ = nullptr;
  bool endsInLineFeed_ = true;
  FileError error_;
};

// Renames `path` to `oldPath` (replacing it) when `path` holds more than
// `limit` bytes. True when it did.
bool RotateWhenOver(const std::string& path, const std::string& oldPath, std::uint64_t limit);
