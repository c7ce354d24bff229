/*
 * Wraps copying, deleting and attribute changes so that a brief lock does not fail them. Deleting,
 * clearing attributes and opening a copy's source go through RetryTransient, which repeats them
 * while the error looks like a passing lock. SafeCopyFile checks both ends, streams the bytes into
 * a ReplacementFile and commits last, so an earlier return leaves the destination as it was.
 * Failures are told as in the Windows API: FALSE, with the reason in the thread's last error.
 */
#include "fileservices/safe_ops.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "fileservices/file_stream.h"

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

// Sets the error anew because a call made since the failure, such as the one in RefusalLasts, can
// have overwritten it.
plat::BOOL FailWith(plat::DWORD error) {
  plat::SetLastError(error);
  return plat::FALSE;
}

}  // namespace

plat::BOOL RetryTransient(const std::string& path, const std::function<plat::BOOL()>& operation) {
  plat::DWORD delay = kFirstDelayMs;
  plat::DWORD waited = 0;
  for (;;) {
    if (operation()) return plat::TRUE;
    const plat::DWORD error = plat::GetLastError();
    const bool transient = error == plat::ERROR_SHARING_VIOLATION || error == plat::ERROR_LOCK_VIOLATION ||
                           (error == plat::ERROR_ACCESS_DENIED && !RefusalLasts(path));
    if (!transient || waited >= kTotalDelayMs) return FailWith(error);
    plat::Sleep(delay);
    waited += delay;
    // Doubles the wait, cut to what is left of the total: 10, 20, 40, 80, 160, 320, then 370
    // instead of 640. That makes 1000 ms and eight tries.
    delay = std::min(delay * 2, kTotalDelayMs - waited);
  }
}

plat::BOOL SafeDeleteFile(const std::string& path) {
  return RetryTransient(path, [&] { return plat::DeleteFileA(path.c_str()); });
}

plat::BOOL MakeNormal(const std::string& path) {
  return RetryTransient(path, [&] { return plat::SetFileAttributesA(path.c_str(), plat::FILE_ATTRIBUTE_NORMAL); });
}

plat::BOOL SafeCopyFile(const std::string& from, const std::string& to, plat::BOOL failIfExists) {
  plat::WIN32_FILE_ATTRIBUTE_DATA source;
  if (!plat::GetFileAttributesExA(from.c_str(), plat::GetFileExInfoStandard, &source)) return plat::FALSE;
  if (source.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return FailWith(plat::ERROR_ACCESS_DENIED);

  plat::WIN32_FILE_ATTRIBUTE_DATA destination;
  if (plat::GetFileAttributesExA(to.c_str(), plat::GetFileExInfoStandard, &destination)) {
    if (failIfExists) return FailWith(plat::ERROR_FILE_EXISTS);
    if (destination.dwFileAttributes & (plat::FILE_ATTRIBUTE_READONLY | plat::FILE_ATTRIBUTE_DIRECTORY))
      return FailWith(plat::ERROR_ACCESS_DENIED);
  } else if (plat::GetLastError() != plat::ERROR_FILE_NOT_FOUND) {
    // Only a missing file lets the copy go on; a missing folder, for one, fails here with its
    // error already set.
    return plat::FALSE;
  }

  InputFile in;
  if (!RetryTransient(from, [&] { return in.Open(from) ? plat::TRUE : plat::FALSE; })) return plat::FALSE;
  ReplacementFile out;
  if (!out.Begin(to)) return plat::FALSE;

  // Only ever filled by reads, so left uninitialised; aligned to a cache
  // line, so that reads go straight into it.
  constexpr std::size_t kChunk = 1 << 18;
  constexpr std::uintptr_t kAlign = 64;
  // The 63 spare bytes leave room to round the start up to a multiple of 64: an address ending in
  // 0x10 moves to 0x40.
  const std::unique_ptr<char[]> storage(new char[kChunk + kAlign - 1]);
  char* const buffer = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(storage.get()) + kAlign - 1) &
                                               ~(kAlign - 1));
  for (;;) {
    const std::size_t n = in.ReadSome(buffer, kChunk);
    if (n == 0) break;
    if (!out.Write(buffer, n)) return FailWith(plat::GetLastError());
  }
  // A read of zero bytes means the end or a failure. Without this check a source cut short would
  // be committed as complete.
  if (in.failed() || !in.Close()) return FailWith(plat::ERROR_READ_FAULT);

  ReplacementFile::CommitOptions options;
  // Passes the rule on to the commit, since a destination can appear after the check above.
  options.replaceExisting = !failIfExists;
  options.readOnly = (source.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  options.lastWriteTime = &source.ftLastWriteTime;
  return out.Commit(options) ? plat::TRUE : plat::FALSE;
}
