/*
 * Writes the run's own files in two ways. WriteNote builds a whole file aside and commits it
 * unflushed, while AppendFile keeps one handle open and adds to the file's end. An AppendFile must
 * be opened before use, and a failed write or flush closes it, so later calls just give false
 * until it is opened again. RotateWhenOver works by path alone.
 */
#include "fileio/own_file_writes.h"

#include "fileio/file_changes.h"
#include "fileio/file_ops.h"
#include "platform/fileapi.h"

bool WriteNote(const std::string& path, const std::string& bytes, FileError* error) {
  ReplacementFile note;
  ReplacementFile::CommitOptions options;
  options.durable = false;
  if (note.Begin(path) && note.Write(bytes.data(), bytes.size()) && CommitReplacement(note, options)) return true;
  if (error) *error = note.error();
  return false;
}

AppendFile::~AppendFile() {
  if (handle_) plat::CloseHandle(handle_);
}

// Reads the last error before closing the handle, since closing may overwrite it. A code of zero
// still gives an error, so a failure is never reported as none.
void AppendFile::Fail() {
  const plat::DWORD code = plat::GetLastError();
  error_ = code ? ErrorFromCode(code) : UnexplainedError();
  if (handle_) plat::CloseHandle(handle_);
  handle_ = nullptr;
}

bool AppendFile::Open(const std::string& path) {
  if (handle_) return false;
  error_ = FileError{};
  // The program makes no link: one at `path`, a dangling one too, is
  // refused, so that nothing is written through it to a file elsewhere.
  if (IsLinkAt(path)) {
    error_ = ErrorFromCode(plat::ERROR_STOPPED_ON_SYMLINK);
    return false;
  }
  plat::HANDLE h = plat::CreateFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, plat::OPEN_ALWAYS);
  if (h == plat::INVALID_HANDLE_VALUE) {
    Fail();
    return false;
  }
  handle_ = h;
  // The last byte tells whether a stopped run left a line unfinished.
  std::int64_t size = 0;
  // Moving zero bytes from the end both positions the handle for appending and yields the file's
  // size.
  bool ok = plat::SetFilePointerEx(h, 0, &size, plat::FILE_END) != plat::FALSE;
  endsInLineFeed_ = true;
  if (ok && size > 0) {
    char last = 0;
    plat::DWORD read = 0;
    // Steps back one byte from the end and reads it; an empty file skips this, as it has no byte
    // to step back to.
    ok = plat::SetFilePointerEx(h, -1, nullptr, plat::FILE_END) && plat::ReadFile(h, &last, 1, &read) && read == 1;
    endsInLineFeed_ = last == '\n';
    // A read leaves the position at the end; set it there all the same.
    ok = ok && plat::SetFilePointerEx(h, 0, nullptr, plat::FILE_END);
  }
  if (!ok) Fail();
  return ok;
}

bool AppendFile::Write(const std::string& bytes) {
  if (!handle_) return false;
  plat::DWORD written = 0;
  // A short write counts as a failure too, even when the call itself succeeds.
  if (plat::WriteFile(handle_, bytes.data(), static_cast<plat::DWORD>(bytes.size()), &written) &&
      written == bytes.size())
    return true;
  Fail();
  return false;
}

bool AppendFile::Flush() {
  if (!handle_) return false;
  if (plat::FlushFileBuffers(handle_)) return true;
  Fail();
  return false;
}

bool AppendFile::Close(bool flush) {
  if (!handle_) return false;
  const bool flushed = !flush || plat::FlushFileBuffers(handle_) != plat::FALSE;
  if (!flushed) error_ = ErrorFromCode(plat::GetLastError());
  // The handle is closed even after a failed flush, and the flush's error is then kept over one
  // from closing.
  const bool closed = plat::CloseHandle(handle_) != plat::FALSE;
  if (flushed && !closed) error_ = ErrorFromCode(plat::GetLastError());
  handle_ = nullptr;
  return flushed && closed;
}

bool RotateWhenOver(const std::string& path, const std::string& oldPath, std::uint64_t limit) {
  plat::WIN32_FILE_ATTRIBUTE_DATA data;
  if (!plat::GetFileAttributesExA(path.c_str(), plat::GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) return false;
  // Joins the two 32-bit halves: high 1 and low 5 give 4294967301 bytes. A file of exactly `limit`
  // bytes stays.
  const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  if (size <= limit) return false;
  return plat::MoveFileExA(path.c_str(), oldPath.c_str(), plat::MOVEFILE_REPLACE_EXISTING) != plat::FALSE;
}
