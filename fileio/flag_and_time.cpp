/*
 * Brings a file's read-only flag and last-write time to the wanted values, and writes nothing when
 * neither needs a change. The time is set through a write handle, which a read-only file refuses,
 * so the flag is cleared before the time and given its final value last.
 */
#include "fileio/flag_and_time.h"

#include "fileio/retry.h"
#include "platform/fileapi.h"

namespace {

plat::FILETIME ToFileTime(FileTimeStamp t) {
  // The low 32 bits come first, then the high: 0x100000005 splits into 5 and 1.
  return plat::FILETIME{static_cast<plat::DWORD>(t & 0xFFFFFFFFu), static_cast<plat::DWORD>(t >> 32)};
}

// Opens the file for writing (its bytes untouched), sets the time, closes.
bool SetTime(const std::string& path, FileTimeStamp stamp) {
  const plat::HANDLE h = plat::CreateFileA(path.c_str(), plat::GENERIC_WRITE, plat::OPEN_EXISTING);
  if (h == plat::INVALID_HANDLE_VALUE) return false;
  const plat::FILETIME time = ToFileTime(stamp);
  const bool set = plat::SetFileTime(h, &time) != 0;
  // The code is saved because CloseHandle may overwrite it before the caller reads it.
  const plat::DWORD code = set ? 0 : plat::GetLastError();
  const bool closed = plat::CloseHandle(h) != 0;
  if (!set) plat::SetLastError(code);
  return set && closed;
}

bool SetAttributes(const std::string& path, bool readOnly) {
  return plat::SetFileAttributesA(path.c_str(),
                                  readOnly ? plat::FILE_ATTRIBUTE_READONLY : plat::FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace

FileStatus SetFlagAndTime(const std::string& path, bool readOnly, std::optional<FileTimeStamp> lastWriteTime) {
  const FileFacts facts = Inspect(path);
  if (facts.presence == Presence::kFolder) return FileStatus{NotAFileError()};
  if (facts.presence != Presence::kFile) return FileStatus{facts.error.none() ? UnexplainedError() : facts.error};
  if (lastWriteTime && *lastWriteTime != facts.lastWrite) {
    if (facts.readOnly) {
      const FileError cleared = RetryTransient(path, [&] { return SetAttributes(path, false); });
      if (!cleared.none()) return FileStatus{cleared};
    }
    const FileError timed = RetryTransient(path, [&] { return SetTime(path, *lastWriteTime); });
    if (!timed.none()) return FileStatus{timed};
  } else if (facts.readOnly == readOnly) {
    return FileStatus{};
  }
  // After a time change this runs even if the flag matched at first, because it may have been
  // cleared above.
  return FileStatus{RetryTransient(path, [&] { return SetAttributes(path, readOnly); })};
}
