/*
 * Wraps the system's file calls so that each change reports a FileStatus carrying the error code.
 * Deleting a file, clearing its flags and opening a copy's source go through RetryTransient, while
 * the folder calls are tried once. CopySafely checks both ends first, streams the source into a
 * replacement file and commits only after the whole source was read and closed, so a failed read
 * never reaches the destination's name.
 */
#include "fileservices/file_ops.h"

#include <cstdint>
#include <memory>

#include "fileservices/file_stream.h"
#include "fileservices/retry.h"
#include "platform/fileapi.h"

namespace {

FileStatus Done() { return FileStatus{}; }
// A failure whose code is zero would look like success, so it is given a write fault instead.
FileStatus Failed(plat::DWORD error) { return FileStatus{error ? error : plat::ERROR_WRITE_FAULT}; }
FileStatus LastError() { return Failed(plat::GetLastError()); }

// The argument is evaluated before this body runs, so the last error read here is that of the call
// just made.
FileStatus StatusOf(plat::BOOL result) { return result ? Done() : LastError(); }

}  // namespace

Presence Probe(const std::string& path, std::uint32_t* error) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)) {
    const plat::DWORD code = plat::GetLastError();
    // Only these two codes mean that nothing is there; any other failure leaves the question open
    // and is reported as unreadable.
    if (code == plat::ERROR_FILE_NOT_FOUND || code == plat::ERROR_PATH_NOT_FOUND) return Presence::kMissing;
    if (error) *error = code ? code : plat::ERROR_ACCESS_DENIED;
    return Presence::kUnreadable;
  }
  if (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return Presence::kFolder;
  // Attributes can be readable while the content is not, so the file is opened briefly to find
  // out.
  const plat::HANDLE h = plat::CreateFileA(path.c_str(), plat::GENERIC_READ, plat::OPEN_EXISTING);
  if (h == plat::INVALID_HANDLE_VALUE) {
    if (error) *error = plat::GetLastError() ? plat::GetLastError() : plat::ERROR_ACCESS_DENIED;
    return Presence::kUnreadable;
  }
  plat::CloseHandle(h);
  return Presence::kFile;
}

FileStatus RemoveFile(const std::string& path) {
  return StatusOf(RetryTransient(path, [&] { return plat::DeleteFileA(path.c_str()); }));
}

FileStatus ClearReadOnly(const std::string& path) {
  return StatusOf(
      RetryTransient(path, [&] { return plat::SetFileAttributesA(path.c_str(), plat::FILE_ATTRIBUTE_NORMAL); }));
}

FileStatus CreateFolder(const std::string& path) { return StatusOf(plat::CreateDirectoryA(path.c_str(), nullptr)); }

FileStatus RemoveEmptyFolder(const std::string& path) { return StatusOf(plat::RemoveDirectoryA(path.c_str())); }

FileStatus CopySafely(const std::string& from, const std::string& to, CopyMode mode) {
  plat::WIN32_FILE_ATTRIBUTE_DATA source;
  if (!plat::GetFileAttributesExA(from.c_str(), plat::GetFileExInfoStandard, &source)) return LastError();
  if (source.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return Failed(plat::ERROR_ACCESS_DENIED);

  plat::WIN32_FILE_ATTRIBUTE_DATA destination;
  if (plat::GetFileAttributesExA(to.c_str(), plat::GetFileExInfoStandard, &destination)) {
    // Refused here before any data is copied; the commit options repeat the rule for a file that
    // appears meanwhile.
    if (mode == CopyMode::kKeepExisting) return Failed(plat::ERROR_FILE_EXISTS);
    if (destination.dwFileAttributes & (plat::FILE_ATTRIBUTE_READONLY | plat::FILE_ATTRIBUTE_DIRECTORY))
      return Failed(plat::ERROR_ACCESS_DENIED);
  } else if (plat::GetLastError() != plat::ERROR_FILE_NOT_FOUND) {
    return LastError();
  }

  InputFile in;
  if (!RetryTransient(from, [&] { return in.Open(from) ? plat::TRUE : plat::FALSE; })) return LastError();
  ReplacementFile out;
  if (!out.Begin(to)) return Failed(out.error());

  // Only ever filled by reads, so left uninitialised; aligned to a cache
  // line, so that reads go straight into it.
  constexpr std::size_t kChunk = 1 << 18;
  constexpr std::uintptr_t kAlign = 64;
  const std::unique_ptr<char[]> storage(new char[kChunk + kAlign - 1]);
  // Rounds the address up to a multiple of 64: 1000 + 63 = 1063, masked to 1024. At most 63 bytes
  // are skipped, which is the extra space allocated.
  char* const buffer = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(storage.get()) + kAlign - 1) &
                                               ~(kAlign - 1));
  for (;;) {
    const std::size_t n = in.ReadSome(buffer, kChunk);
    // Zero bytes can mean the end or a failed read; the check after the loop tells them apart.
    if (n == 0) break;
    if (!out.Write(buffer, n)) return Failed(out.error());
  }
  if (in.failed() || !in.Close()) return Failed(in.error() ? in.error() : plat::ERROR_READ_FAULT);

  ReplacementFile::CommitOptions options;
  options.replaceExisting = mode == CopyMode::kReplace;
  options.readOnly = (source.dwFileAttributes & plat::FILE_ATTRIBUTE_READONLY) != 0;
  // Points into `source`, which must outlive the commit. The time is the one read before copying
  // began.
  options.lastWriteTime = &source.ftLastWriteTime;
  return out.Commit(options) ? Done() : Failed(out.error());
}
