// A lock held as a file kept open with no sharing: while one holder has it
// open, nobody else, in this process or another, can open it. The system
// closes it when its holder dies, however it dies; that the file is there
// means nothing.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/file_error.h"

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();  // releases the lock if held
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Takes the lock at `path` (the file is made when missing, never
  // truncated), trying `tries` times at most, `pauseMs` apart, while
  // another holds it. False when it cannot be taken; `error` (when not
  // null) says why: kLocked while another holds it.
  bool Take(const std::string& path, FileError* error, int tries = 1, std::uint32_t pauseMs = 0);
  void Release();
  bool held() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

// Whether another holds the lock at `path` now: one try, no wait, and
// released at once when it could be taken. Nothing is made where there is
// no file.
bool LockFileHeldByAnother(const std::string& path);
