// The file services on POSIX, with the effects the callers rely on in
// Windows. What may go here: calls into the C library and the kernel, and
// the translation of their results to Win32 results.
//
// Read-only is decided from the owner write bit, not by trying a write:
// tests run as root, whom the kernel lets write anything.
//
// Only a file on the disk opens, as on Windows: a pipe, a device or a socket
// is refused (ERROR_BAD_FILE_TYPE) before it is opened where the path shows
// it, and every open asks not to wait (O_NONBLOCK) and checks what it
// opened, so that a pipe put in its place between the two is refused too
// instead of waiting for a writer that never comes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fileapi.h"
#include "platform/posix/posix_path.h"
#include "platform/wildcard.h"

namespace plat {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

DWORD FromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    // A name longer than the file system takes (NAME_MAX), or a path
    // longer than the system does: too long, as the Windows layer tells a
    // path with a name too long.
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENXIO: return ERROR_BAD_FILE_TYPE;  // a pipe with no reader, a device not there
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_WRITE_FAULT;
  }
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// A pipe, a device or a socket: neither a file nor a folder.
bool IsSpecial(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// The flags every open of a file adds: it never waits to open (a pipe
// without a writer) and never makes a terminal the process's own.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Checks that `fd`, just opened, is a file; otherwise closes it and gives
// the error (a folder is refused as Windows refuses one). A file's reads
// and writes then wait as usual.
DWORD OpenedAFile(int fd) {
  struct stat st;
  DWORD error = ERROR_SUCCESS;
  if (fstat(fd, &st) != 0) error = FromErrno(errno);
  else if (S_ISDIR(st.st_mode)) error = ERROR_ACCESS_DENIED;
  else if (!S_ISREG(st.st_mode)) error = ERROR_BAD_FILE_TYPE;
  else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = FromErrno(errno);
  }
  if (error != ERROR_SUCCESS) close(fd);
  return error;
}

FILETIME ToFileTime(const struct timespec& ts) {
  const std::uint64_t ns = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull +
                           static_cast<std::uint64_t>(ts.tv_nsec);
  return FILETIME{static_cast<DWORD>(ns & 0xFFFFFFFFu), static_cast<DWORD>(ns >> 32)};
}

struct timespec FromFileTime(const FILETIME& ft) {
  const std::uint64_t ns = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  struct timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ull);
  return ts;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Resolves `path` as a destination: its folder must exist; the file may not.
// Gives false (with the error set) when the folder is missing.
bool ResolveDestination(const char* path, posix::Resolved* out) {
  *out = posix::Resolve(path);
  if (out->error == ERROR_PATH_NOT_FOUND) return Fail(ERROR_PATH_NOT_FOUND);
  if (out->error == ERROR_FILE_NOT_FOUND && out->name.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  return true;
}

BOOL PosixMoveFileExA(const char* existing, const char* newName, DWORD flags) {
  const posix::Resolved src = posix::Resolve(existing);
  if (src.error != ERROR_SUCCESS) return Fail(src.error);
  posix::Resolved dst;
  if (!ResolveDestination(newName, &dst)) return FALSE;
  if (dst.error == ERROR_SUCCESS && dst.path != src.path) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    struct stat st;
    if (stat(dst.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
    if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  }
  if (rename(src.path.c_str(), dst.path.c_str()) != 0) return Fail(FromErrno(errno));
  if (flags & MOVEFILE_WRITE_THROUGH) SyncFolder(FolderOf(dst.path));
  return TRUE;
}

BOOL PosixDeleteFileA(const char* path) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (lstat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(r.path.c_str()) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixSetFileAttributesA(const char* path, DWORD attributes) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // Windows keeps a folder writable whatever its read-only attribute says.
    if (!S_ISDIR(st.st_mode)) mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && chmod(r.path.c_str(), mode) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

void FillAttributes(const struct stat& st, WIN32_FILE_ATTRIBUTE_DATA* data) {
  DWORD attrs = 0;
  if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  else attrs |= FILE_ATTRIBUTE_ARCHIVE;
  if (!S_ISDIR(st.st_mode) && IsReadOnly(st)) attrs |= FILE_ATTRIBUTE_READONLY;
  data->dwFileAttributes = attrs;
  data->ftCreationTime = ToFileTime(st.st_ctim);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL PosixGetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS, WIN32_FILE_ATTRIBUTE_DATA* data) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  // A symbolic link is marked, as Windows marks a reparse point; one whose
  // target is not there is still there itself, as on Windows.
  struct stat st, own;
  const bool link = lstat(r.path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  if (stat(r.path.c_str(), &st) != 0) {
    const int error = errno;
    if (!link) return Fail(FromErrno(error));
    st = own;
  }
  FillAttributes(st, data);
  if (link) data->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  return TRUE;
}

// A search: the matching names, sorted, and how many were handed out.
struct Search {
  std::string folder;
  std::vector<std::string> names;
  std::size_t next = 0;
};

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

void FillFindData(const Search& s, const std::string& name, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  std::strncpy(data->cFileName, name.c_str(), MAX_PATH - 1);
  struct stat st;
  if (stat(posix::Join(s.folder, name).c_str(), &st) == 0) {
    WIN32_FILE_ATTRIBUTE_DATA attrs;
    FillAttributes(st, &attrs);
    data->dwFileAttributes = attrs.dwFileAttributes;
  }
}

HANDLE PosixFindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  posix::SplitPath split = posix::Split(pattern);
  if (split.parts.empty()) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string last = split.parts.back();
  auto search = new Search;
  if (!HasWildcard(last)) {
    const posix::Resolved r = posix::Resolve(pattern);
    if (r.error != ERROR_SUCCESS) {
      delete search;
      Fail(r.error);
      return INVALID_HANDLE_VALUE;
    }
    search->folder = FolderOf(r.path);
    search->names.push_back(r.name);
  } else {
    std::string folderPattern = split.absolute ? "/" : "";
    for (std::size_t i = 0; i + 1 < split.parts.size(); ++i) folderPattern += split.parts[i] + "/";
    std::string folder;
    if (folderPattern.empty()) {
      folder = ".";
    } else {
      const posix::Resolved r = posix::Resolve(folderPattern.c_str());
      struct stat st;
      if (r.error != ERROR_SUCCESS || stat(r.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        delete search;
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      folder = r.path;
    }
    search->folder = folder;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        if (WildcardMatch(last, e->d_name)) search->names.push_back(e->d_name);
      }
      closedir(d);
    }
    std::sort(search->names.begin(), search->names.end());
  }
  if (search->names.empty()) {
    delete search;
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  FillFindData(*search, search->names[0], data);
  search->next = 1;
  return search;
}

BOOL PosixFindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  auto* search = static_cast<Search*>(handle);
  if (search->next >= search->names.size()) return Fail(ERROR_NO_MORE_FILES);
  FillFindData(*search, search->names[search->next++], data);
  return TRUE;
}

BOOL PosixFindClose(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  delete static_cast<Search*>(handle);
  return TRUE;
}

// A folder made with OWN_FOLDER_RIGHTS gets mode 0755 exactly: made with
// it (which a umask can only narrow), then set to it, so that a umask that
// leaves less (077) does not keep readers out either.
BOOL PosixCreateDirectoryA(const char* path, void* rights) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error == ERROR_SUCCESS) return Fail(ERROR_ALREADY_EXISTS);
  if (r.error != ERROR_FILE_NOT_FOUND) return Fail(r.error);
  const mode_t mode = rights ? 0755 : 0777;
  if (mkdir(r.path.c_str(), mode) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : FromErrno(errno));
  if (!rights) return TRUE;
  const int fd = open(r.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(FromErrno(errno));
  const int error = fchmod(fd, mode) != 0 ? errno : 0;
  close(fd);
  if (error != 0) return Fail(FromErrno(error));
  return TRUE;
}

BOOL PosixRemoveDirectoryA(const char* path) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (lstat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  if (rmdir(r.path.c_str()) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

struct OpenFile {
  int fd;
  int folderFd = -1;  // a lock's: its folder, locked too
  std::uint64_t unhinted = 0;  // bytes written since the disk was last asked to start on them
};

// A file written in large amounts is handed to the disk as it grows: the
// kernel is asked to start writing out what has been written (without
// waiting), so that the flush before its rename finds most of it on the way
// or done while the program has gone on with its work. A hint only: what is
// on the disk is what a flush says.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{4} << 20;

void StartWriteBack(OpenFile* f, DWORD size) {
  f->unhinted += size;
  if (f->unhinted < kWriteBackStep) return;
  f->unhinted = 0;
#ifdef SYNC_FILE_RANGE_WRITE
  sync_file_range(f->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

HANDLE PosixCreateFileA(const char* path, DWORD access, DWORD disposition) {
  const bool write = (access & GENERIC_WRITE) != 0;
  posix::Resolved r;
  if (disposition == OPEN_EXISTING) {
    r = posix::Resolve(path);
    if (r.error != ERROR_SUCCESS) {
      Fail(r.error);
      return INVALID_HANDLE_VALUE;
    }
  } else if (!ResolveDestination(path, &r)) {
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (stat(r.path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || (write && IsReadOnly(st))) {
      Fail(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (disposition == CREATE_NEW) {
      Fail(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    if (IsSpecial(st)) {
      Fail(ERROR_BAD_FILE_TYPE);
      return INVALID_HANDLE_VALUE;
    }
  }
  int flags = kOpenFlags;
  flags |= write ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (disposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
  if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (disposition == OPEN_ALWAYS) flags |= O_CREAT;
  const int fd = open(r.path.c_str(), flags, 0666);
  if (fd < 0) {
    Fail(FromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  const DWORD error = OpenedAFile(fd);
  if (error != ERROR_SUCCESS) {
    Fail(error);
    return INVALID_HANDLE_VALUE;
  }
  return new OpenFile{fd};
}

int FdOf(HANDLE h) { return static_cast<OpenFile*>(h)->fd; }
bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

BOOL PosixReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  *read = 0;
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  for (;;) {
    const ssize_t n = ::read(FdOf(file), buffer, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(ERROR_READ_FAULT);
    }
    *read = static_cast<DWORD>(n);
    return TRUE;
  }
}

BOOL PosixWriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) {
  *written = 0;
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  if (!WriteAll(FdOf(file), static_cast<const char*>(buffer), size)) return Fail(FromErrno(errno));
  *written = size;
  StartWriteBack(static_cast<OpenFile*>(file), size);
  return TRUE;
}

BOOL PosixFlushFileBuffers(HANDLE file) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  if (fsync(FdOf(file)) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixCloseHandle(HANDLE file) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  auto* f = static_cast<OpenFile*>(file);
  const int rc = close(f->fd);
  if (f->folderFd >= 0) close(f->folderFd);
  delete f;
  if (rc != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixSetFileTime(HANDLE file, const FILETIME* lastWriteTime) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  const struct timespec times[2] = {{0, UTIME_OMIT}, FromFileTime(*lastWriteTime)};
  if (futimens(FdOf(file), times) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixSetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : (moveMethod == FILE_END ? SEEK_END : SEEK_CUR);
  const off_t position = lseek(FdOf(file), static_cast<off_t>(distance), whence);
  if (position < 0) return Fail(errno == EINVAL ? ERROR_INVALID_PARAMETER : FromErrno(errno));
  if (newPosition) *newPosition = position;
  return TRUE;
}

DWORD PosixGetLastError() { return t_lastError; }
void PosixSetLastError(DWORD error) { t_lastError = error; }

void PosixSleep(DWORD milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void PosixGetLocalTime(SYSTEMTIME* time) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
  time->wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  time->wDay = static_cast<std::uint16_t>(local.tm_mday);
  time->wHour = static_cast<std::uint16_t>(local.tm_hour);
  time->wMinute = static_cast<std::uint16_t>(local.tm_min);
  // A leap second shows as 59, as Windows shows it.
  time->wSecond = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

DWORD PosixGetTickCount() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

// The Win32 way of handing back text: its length when it fits with its
// null, else the size it needs.
DWORD CopyOut(const std::string& text, DWORD bufferLength, char* buffer) {
  if (text.size() + 1 > bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

bool WorkingFolder(std::string* folder) {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  *folder = buffer.data();
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// An absolute path with each run of separators taken as its first, "."
// dropped and ".." taking the component before it (never the root).
std::string Normalised(const std::string& path) {
  std::string out(1, path[0]);
  std::vector<std::size_t> starts;  // where each kept component's separator is
  std::size_t i = 0;
  while (i < path.size()) {
    const char separator = path[i];
    while (i < path.size() && IsSeparator(path[i])) ++i;
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string part = path.substr(i, end - i);
    i = end;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!starts.empty()) {
        out.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    starts.push_back(out.size());
    if (out.size() > 1) out += separator;  // the root's separator is out[0]
    out += part;
  }
  if (IsSeparator(path.back()) && !IsSeparator(out.back())) out += path.back();
  return out;
}

DWORD PosixGetFullPathNameA(const char* path, DWORD bufferLength, char* buffer, char** filePart) {
  if (path == nullptr || *path == '\0') {
    Fail(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full = path;
  if (!IsSeparator(full[0])) {
    std::string folder;
    if (!WorkingFolder(&folder)) {
      Fail(FromErrno(errno));
      return 0;
    }
    full = folder + "/" + full;
  }
  full = Normalised(full);
  const DWORD n = CopyOut(full, bufferLength, buffer);
  if (filePart != nullptr && n == full.size()) {
    const std::size_t name = full.find_last_of("/\\") + 1;
    *filePart = name < full.size() ? buffer + name : nullptr;
  }
  return n;
}

DWORD PosixGetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
  std::string folder;
  if (!WorkingFolder(&folder)) {
    Fail(FromErrno(errno));
    return 0;
  }
  return CopyOut(folder, bufferLength, buffer);
}

DWORD PosixGetComputerNameA(DWORD bufferLength, char* buffer) {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) {
    Fail(FromErrno(errno));
    return 0;
  }
  return CopyOut(name, bufferLength, buffer);
}

BOOL PosixCreateHardLinkA(const char* newName, const char* existing) {
  const posix::Resolved src = posix::Resolve(existing);
  if (src.error != ERROR_SUCCESS) return Fail(src.error);
  posix::Resolved dst;
  if (!ResolveDestination(newName, &dst)) return FALSE;
  // Taken in any letter case, as Windows sees names.
  if (dst.error == ERROR_SUCCESS) return Fail(ERROR_ALREADY_EXISTS);
  struct stat st;
  if (stat(src.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (link(src.path.c_str(), dst.path.c_str()) != 0) {
    switch (errno) {
      case EXDEV: return Fail(ERROR_NOT_SAME_DEVICE);
      // A file system without links (vfat gives EPERM) or one that will not
      // link this file: the caller copies it.
      case EPERM:
      case EOPNOTSUPP: return Fail(ERROR_INVALID_FUNCTION);
      default: return Fail(FromErrno(errno));
    }
  }
  return TRUE;
}

BOOL PosixFlushFolder(const char* path) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : r.error);
  const int fd = open(r.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno == ENOTDIR ? ERROR_DIRECTORY : FromErrno(errno));
  // A file system that cannot flush a folder (EINVAL) keeps nothing more
  // for it to write.
  int error = 0;
  if (fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Fail(FromErrno(error));
  return TRUE;
}

// flock() locks belong to the open file, so a second open in this process
// is refused as another process's is, and the kernel drops the lock with the
// last descriptor, however the process ends.
HANDLE PosixLockFileExclusive(const char* path) {
  posix::Resolved r;
  if (!ResolveDestination(path, &r)) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (stat(r.path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st) || IsSpecial(st))) {
    Fail(IsSpecial(st) ? ERROR_BAD_FILE_TYPE : ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The lock is on the file, not on the name: a lock file deleted or
  // replaced while another held it would let two programs lock two files
  // of one name. So, once locked, the file must still be the one at the
  // path (the same device and inode); otherwise the lock is let go and
  // taken again on the file now there, as git and SQLite do.
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = open(r.path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | kOpenFlags, 0666);
    if (fd < 0) {
      Fail(FromErrno(errno));
      return INVALID_HANDLE_VALUE;
    }
    const DWORD opened = OpenedAFile(fd);
    if (opened != ERROR_SUCCESS) {
      Fail(opened);
      return INVALID_HANDLE_VALUE;
    }
    int rc;
    while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const DWORD error = errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : FromErrno(errno);
      close(fd);
      Fail(error);
      return INVALID_HANDLE_VALUE;
    }
    struct stat held, named;
    if (fstat(fd, &held) != 0 || lstat(r.path.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
      close(fd);
      continue;
    }
    // The folder is locked as well, so that a lock file deleted while it
    // is held still keeps everyone else out.
    const int folderFd = open(FolderOf(r.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      while ((rc = flock(folderFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
      }
      if (rc != 0) {
        const DWORD error = errno == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : FromErrno(errno);
        close(folderFd);
        close(fd);
        Fail(error);
        return INVALID_HANDLE_VALUE;
      }
    }
    return new OpenFile{fd, folderFd};
  }
  Fail(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

BOOL PosixGetFolderIdentity(const char* path, FOLDER_IDENTITY* identity) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  identity->volume = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return TRUE;
}

// The file's own mode, never a link's target: O_NOFOLLOW refuses a link at
// the last component (ELOOP). Opened for reading, which is all fchmod and
// futimens need of their owner; a file its owner may not read is opened
// for writing instead.
HANDLE PosixOpenFileNoFollow(const char* path) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) {
    Fail(r.error);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(r.path.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags);
  if (fd < 0 && errno == EACCES) fd = open(r.path.c_str(), O_WRONLY | O_NOFOLLOW | kOpenFlags);
  if (fd < 0) {
    Fail(errno == ELOOP ? ERROR_STOPPED_ON_SYMLINK : FromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // A folder is refused, as Windows refuses one; a pipe or device too.
  const DWORD error = OpenedAFile(fd);
  if (error != ERROR_SUCCESS) {
    Fail(error);
    return INVALID_HANDLE_VALUE;
  }
  return new OpenFile{fd};
}

BOOL PosixSetFileAttributesByHandle(HANDLE file, DWORD attributes) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (fstat(FdOf(file), &st) != 0) return Fail(FromErrno(errno));
  mode_t mode = st.st_mode & 07777;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    if (!S_ISDIR(st.st_mode)) mode &= ~static_cast<mode_t>(0222);
  } else {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && fchmod(FdOf(file), mode) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixGetFileMode(const char* path, DWORD* mode) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  *mode = static_cast<DWORD>(st.st_mode & 07777);
  return TRUE;
}

BOOL PosixSetFileModeByHandle(HANDLE file, DWORD mode) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  if (fchmod(FdOf(file), static_cast<mode_t>(mode & 07777)) != 0) return Fail(FromErrno(errno));
  return TRUE;
}

BOOL PosixGetFileChangeTime(const char* path, FILETIME* changeTime) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  *changeTime = ToFileTime(st.st_ctim);
  return TRUE;
}

// A folder has no other names in Windows' terms: its ".." entries are not
// names a user gave it.
BOOL PosixGetFileLinkCount(const char* path, DWORD* links) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) return Fail(r.error);
  struct stat st;
  if (stat(r.path.c_str(), &st) != 0) return Fail(FromErrno(errno));
  *links = S_ISDIR(st.st_mode) ? 1 : static_cast<DWORD>(st.st_nlink);
  return TRUE;
}

BOOL PosixGetFileLinkCountByHandle(HANDLE file, DWORD* links) {
  if (!Valid(file)) return Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (fstat(FdOf(file), &st) != 0) return Fail(FromErrno(errno));
  *links = S_ISDIR(st.st_mode) ? 1 : static_cast<DWORD>(st.st_nlink);
  return TRUE;
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(16384);
  struct group entry, *found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return "gid " + std::to_string(gid);
}

// As OpenSSH's StrictModes looks at a folder: its owner, and its group and
// other write bits.
BOOL PosixGetFolderOtherWriters(const char* path, const char* ownerOf, char* names, DWORD size) {
  if (size == 0) return Fail(ERROR_INVALID_PARAMETER);
  const posix::Resolved folder = posix::Resolve(path);
  if (folder.error != ERROR_SUCCESS) return Fail(folder.error);
  const posix::Resolved owner = posix::Resolve(ownerOf);
  if (owner.error != ERROR_SUCCESS) return Fail(owner.error);
  struct stat st, ownerSt;
  if (stat(folder.path.c_str(), &st) != 0 || stat(owner.path.c_str(), &ownerSt) != 0) return Fail(FromErrno(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
  std::string others;
  const auto add = [&](const std::string& who) { others += (others.empty() ? "" : ", ") + who; };
  if (st.st_uid != 0 && st.st_uid != ownerSt.st_uid) add("user " + UserName(st.st_uid));
  if (st.st_mode & S_IWGRP) add("group " + GroupName(st.st_gid));
  if (st.st_mode & S_IWOTH) add("everyone");
  if (others.size() >= size) others.resize(size - 1);
  std::memcpy(names, others.c_str(), others.size() + 1);
  return TRUE;
}

// A held folder: its descriptor, and the path it was reached by, which
// names it only where the process's descriptors have no path of their own.
struct HeldFolder {
  int fd;
  std::string reachedBy;
};

// The path that leads through the descriptor itself, when the system gives
// one (Linux's /proc): the folder held, whatever has been renamed or
// swapped for a link since it was opened. Else the path it was reached by.
std::string HeldPath(const HeldFolder& folder) {
  const std::string own = "/proc/self/fd/" + std::to_string(folder.fd);
  struct stat viaPath, held;
  if (stat(own.c_str(), &viaPath) == 0 && fstat(folder.fd, &held) == 0 && viaPath.st_dev == held.st_dev &&
      viaPath.st_ino == held.st_ino)
    return own;
  return folder.reachedBy;
}

HANDLE PosixOpenFolder(const char* path) {
  const posix::Resolved r = posix::Resolve(path);
  if (r.error != ERROR_SUCCESS) {
    Fail(r.error);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = open(r.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno == ENOTDIR ? ERROR_DIRECTORY : FromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  return new HeldFolder{fd, r.path};
}

// The name is found as every call finds one (an exact match first), in the
// folder the descriptor holds; then opened relative to it with O_NOFOLLOW.
HANDLE PosixOpenFolderIn(HANDLE folder, const char* name) {
  if (!Valid(folder)) {
    Fail(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  const std::string want = name ? name : "";
  if (want.empty() || want == "." || want == ".." || want.find_first_of("/\\") != std::string::npos) {
    Fail(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const auto* parent = static_cast<const HeldFolder*>(folder);
  std::string found;
  if (!posix::FindInFolder(HeldPath(*parent), want, &found)) {
    Fail(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = openat(parent->fd, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    const bool link = fstatat(parent->fd, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    Fail(error == ELOOP || link ? ERROR_STOPPED_ON_SYMLINK : error == ENOTDIR ? ERROR_DIRECTORY : FromErrno(error));
    return INVALID_HANDLE_VALUE;
  }
  return new HeldFolder{fd, posix::Join(parent->reachedBy, found)};
}

BOOL PosixGetHeldFolderIdentity(HANDLE folder, FOLDER_IDENTITY* identity) {
  if (!Valid(folder)) return Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (fstat(static_cast<const HeldFolder*>(folder)->fd, &st) != 0) return Fail(FromErrno(errno));
  identity->volume = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  return TRUE;
}

DWORD PosixGetHeldFolderPath(HANDLE folder, DWORD bufferLength, char* buffer) {
  if (!Valid(folder)) {
    Fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  return CopyOut(HeldPath(*static_cast<const HeldFolder*>(folder)), bufferLength, buffer);
}

BOOL PosixCloseFolder(HANDLE folder) {
  if (!Valid(folder)) return Fail(ERROR_INVALID_HANDLE);
  auto* held = static_cast<HeldFolder*>(folder);
  const int rc = close(held->fd);
  delete held;
  if (rc != 0) return Fail(FromErrno(errno));
  return TRUE;
}

const FileOps kPosixFileOps = {
    PosixMoveFileExA,      PosixDeleteFileA,  PosixSetFileAttributesA,
    PosixGetFileAttributesExA, PosixFindFirstFileA, PosixFindNextFileA, PosixFindClose,
    PosixCreateDirectoryA, PosixRemoveDirectoryA, PosixCreateFileA, PosixReadFile,
    PosixWriteFile,        PosixFlushFileBuffers, PosixCloseHandle,  PosixSetFileTime,
    PosixSetFilePointerEx, PosixGetLastError, PosixSetLastError, PosixSleep,
    PosixGetLocalTime,     PosixGetTickCount,
    PosixGetFullPathNameA, PosixGetCurrentDirectoryA,
    PosixCreateHardLinkA,  PosixFlushFolder,  PosixLockFileExclusive,
    PosixGetFolderIdentity,
    PosixOpenFileNoFollow, PosixSetFileAttributesByHandle,
    PosixGetFileMode,      PosixSetFileModeByHandle,
    PosixGetFileChangeTime,
    PosixGetFileLinkCount, PosixGetFileLinkCountByHandle,
    PosixGetFolderOtherWriters,
    PosixOpenFolder,       PosixOpenFolderIn, PosixGetHeldFolderIdentity,
    PosixGetHeldFolderPath, PosixCloseFolder,
    PosixGetComputerNameA,
};

}  // namespace

const FileOps& SystemFileOps() { return kPosixFileOps; }

BOOL FileTimeToLocalTime(const FILETIME* time, SYSTEMTIME* local) {
  const struct timespec ts = FromFileTime(*time);
  struct tm t {};
  if (!localtime_r(&ts.tv_sec, &t)) return FALSE;
  *local = SYSTEMTIME{};
  local->wYear = static_cast<std::uint16_t>(t.tm_year + 1900);
  local->wMonth = static_cast<std::uint16_t>(t.tm_mon + 1);
  local->wDayOfWeek = static_cast<std::uint16_t>(t.tm_wday);
  local->wDay = static_cast<std::uint16_t>(t.tm_mday);
  local->wHour = static_cast<std::uint16_t>(t.tm_hour);
  local->wMinute = static_cast<std::uint16_t>(t.tm_min);
  local->wSecond = static_cast<std::uint16_t>(t.tm_sec);
  local->wMilliseconds = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
  return TRUE;
}

}  // namespace plat
