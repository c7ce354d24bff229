// A file that text is appended to in place: opened (or created) as it is,
// written at its end, never replaced through a temporary file. For the run's
// log, which must never get in the way: nothing here retries a lock, and a
// failure just ends the append.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/file_error.h"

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
