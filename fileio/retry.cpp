#include "fileio/retry.h"

#include <algorithm>

#include "platform/fileapi.h"

namespace {

constexpr plat::DWORD kFirstDelayMs = 10;
constexpr plat::DWORD kTotalDelayMs = 1000;

// True when access to `path` is refused for a lasting reason: it is
// read-only or a folder (or it is gone).
bool RefusalLasts(const std::string& path) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)) return true;
  return (data.dwFileAttributes & (plat::FILE_ATTRIBUTE_READONLY | plat::FILE_ATTRIBUTE_DIRECTORY)) != 0;
}

}  // namespace

FileError RetryTransient(const std::string& path, const std::function<bool()>& operation) {
  plat::DWORD delay = kFirstDelayMs;
  plat::DWORD waited = 0;
  for (;;) {
    if (operation()) return FileError{};
    const plat::DWORD error = plat::GetLastError();
    const bool transient = error == plat::ERROR_SHARING_VIOLATION || error == plat::ERROR_LOCK_VIOLATION ||
                           (error == plat::ERROR_ACCESS_DENIED && !RefusalLasts(path));
    if (!transient || waited >= kTotalDelayMs) return ErrorFromCode(error);
    plat::Sleep(delay);
    waited += delay;
    delay = std::min(delay * 2, kTotalDelayMs - waited);
  }
}
