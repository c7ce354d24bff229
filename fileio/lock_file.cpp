/*
 * Takes a lock by opening its file exclusively, and lets go by closing the handle. The test for
 * another holder looks at the file before it tries the lock.
 */
#include "fileio/lock_file.h"

#include "fileio/file_ops.h"
#include "platform/fileapi.h"

LockFile::~LockFile() { Release(); }

bool LockFile::Take(const std::string& path, FileError* error, int tries, std::uint32_t pauseMs) {
  FileError unused;
  FileError& why = error ? *error : unused;
  why = FileError{};
  if (handle_) return true;
  for (int attempt = 1;; ++attempt) {
    const plat::HANDLE h = plat::LockFileExclusive(path.c_str());
    if (h != plat::INVALID_HANDLE_VALUE) {
      handle_ = h;
      return true;
    }
    why = ErrorFromCode(plat::GetLastError());
    // Only a lock held elsewhere is worth waiting for; other errors end at once. Three tries make
    // two pauses.
    if (!why.is(ErrorKind::kLocked) || attempt >= tries) return false;
    plat::Sleep(pauseMs);
  }
}

void LockFile::Release() {
  if (!handle_) return;
  plat::CloseHandle(handle_);
  handle_ = nullptr;
}

bool LockFileHeldByAnother(const std::string& path) {
  // Windows refuses even to read a file held with no sharing.
  FileError error;
  // Probing comes first because Take would make a missing file.
  switch (Probe(path, &error)) {
    case Presence::kMissing:
    case Presence::kFolder: return false;
    case Presence::kUnreadable: return error.is(ErrorKind::kLocked);
    case Presence::kFile: break;
  }
  LockFile tried;
  // The lock just taken is released when `tried` goes out of scope.
  if (tried.Take(path, &error)) return false;
  return error.is(ErrorKind::kLocked);
}
