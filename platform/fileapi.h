// The file services the utility uses, named as the Win32 narrow-character
// calls they are. Every call into the operating system's file system goes
// through the table `FileOps`; the core calls the inline wrappers below.
//
// On Windows the table holds thin adapters over the real API. On POSIX it
// holds our emulation (posix/posix_fileapi.cpp), which gives the effects the
// callers rely on in Windows:
//   - `\` and `/` are both separators; a run of them is one separator;
//   - names resolve without regard to letter case, an exact match first;
//   - read-only means the owner write bit is clear;
//   - only a file on the disk opens: a pipe, a device or a socket is refused
//     (ERROR_BAD_FILE_TYPE), and nothing waits for one.
// Unlike Windows, a POSIX folder may hold a name with a `\` in it, or two
// names that differ only in letter case; the search hands them out as the
// folder has them, and fileio/folder_search.h passes them over.
// A test may install another table (tests/support/fault_file_ops.h) to count calls
// and make a chosen one fail.
//
// This header includes no system header, so that the core never sees one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Error codes, as GetLastError gives them (the Win32 values).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;  // e.g. a file system that keeps no links
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;  // e.g. a link to another volume
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_CANNOT_MAKE = 82;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_STOPPED_ON_SYMLINK = 681;  // a link where no link is followed
constexpr DWORD ERROR_BAD_FILE_TYPE = 222;  // a pipe, a device or a socket where a file was meant

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// A symbolic link, junction or other reparse point: the attributes are the
// link's own mark, the rest (on the POSIX layer) its target's.
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// MoveFileExA flags.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// How CreateFileA opens a file (the subset the utility uses).
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;     // fails with ERROR_FILE_EXISTS if present
constexpr DWORD CREATE_ALWAYS = 2;  // creates or truncates
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;    // opens, or creates when missing; never truncates

// SetFilePointerEx's starting points.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_END = 2;

inline HANDLE const INVALID_HANDLE_VALUE =
    reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr std::size_t MAX_PATH = 260;

// A point in time. Only CompareFileTime looks inside it. On Windows it is a
// count of 100 ns intervals; the POSIX layer stores nanoseconds since the
// epoch, the file system's full precision.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// A local date and time, as GetLocalTime gives it.
struct SYSTEMTIME {
  std::uint16_t wYear;
  std::uint16_t wMonth;  // 1 to 12
  std::uint16_t wDayOfWeek;
  std::uint16_t wDay;
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};

// Only cFileName (the bare name of the entry) and dwFileAttributes are
// filled.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  char cFileName[MAX_PATH];
};

// What tells a folder from every other on the machine while it exists, as
// GetFolderIdentity gives it: on Windows the volume's serial number and the
// folder's file index, on POSIX the device and inode numbers. A folder keeps
// it when it is renamed on its volume; a copy of it has its own.
struct FOLDER_IDENTITY {
  std::uint64_t volume;
  std::uint64_t index;
};

// What CreateDirectoryA's second argument may point at (null: the folder
// takes the rights the system gives it, inherited from its parent). A folder
// made with it can be written only by its creator and the administrators:
// on POSIX its mode is 0755 whatever the umask (no group or other write);
// on Windows it gets a DACL of its own, not inherited, that grants every
// right to Administrators, SYSTEM and the creator (the folder's owner) and
// reading to Users, each handed down to what is made in it.
struct OWN_FOLDER_RIGHTS {
  DWORD reserved;
};

// The table of operations. Each entry has the contract of the Win32 call of
// the same name; CreateFileA takes only the arguments the utility varies
// (sharing is read-only sharing, no security attributes, no template).
struct FileOps {
  BOOL (*MoveFileExA)(const char* existing, const char* newName, DWORD flags);
  BOOL (*DeleteFileA)(const char* path);
  BOOL (*SetFileAttributesA)(const char* path, DWORD attributes);
  BOOL (*GetFileAttributesExA)(const char* path, GET_FILEEX_INFO_LEVELS level,
                               WIN32_FILE_ATTRIBUTE_DATA* data);
  HANDLE (*FindFirstFileA)(const char* pattern, WIN32_FIND_DATAA* data);
  BOOL (*FindNextFileA)(HANDLE search, WIN32_FIND_DATAA* data);
  BOOL (*FindClose)(HANDLE search);
  BOOL (*CreateDirectoryA)(const char* path, void* securityAttributes);
  BOOL (*RemoveDirectoryA)(const char* path);

  // File streams. CreateFileA gives INVALID_HANDLE_VALUE on failure; opening
  // a folder fails (ERROR_ACCESS_DENIED), as on Windows.
  // Anything but a file on a disk (a pipe, a device) fails with
  // ERROR_BAD_FILE_TYPE, and so does the lock and OpenFileNoFollow.
  HANDLE (*CreateFileA)(const char* path, DWORD desiredAccess, DWORD creationDisposition);
  // Reads up to `size` bytes; *read is 0 only at the end of the file.
  BOOL (*ReadFile)(HANDLE file, void* buffer, DWORD size, DWORD* read);
  // Writes all `size` bytes or fails.
  BOOL (*WriteFile)(HANDLE file, const void* buffer, DWORD size, DWORD* written);
  // Forces what was written to the disk.
  BOOL (*FlushFileBuffers)(HANDLE file);
  BOOL (*CloseHandle)(HANDLE file);
  BOOL (*SetFileTime)(HANDLE file, const FILETIME* lastWriteTime);
  // Moves the file position by `distance` from `moveMethod`'s point.
  BOOL (*SetFilePointerEx)(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod);

  DWORD (*GetLastError)();
  void (*SetLastError)(DWORD error);
  void (*Sleep)(DWORD milliseconds);

  // The clock, which is no file operation: the run's log stamps its lines
  // with the local time and measures the run in milliseconds since some
  // fixed point (wrapping after 49 days).
  void (*GetLocalTime)(SYSTEMTIME* time);
  DWORD (*GetTickCount)();

  // Paths, which touch no file either. Both give the length of the text
  // they wrote (without its null) when it fits in `bufferLength`, else the
  // size it needs (with its null) and write nothing; 0 on failure.
  // GetFullPathNameA makes a path absolute against the current folder
  // ("D:name" against drive D's on Windows; on POSIX it is a relative name
  // like any other), takes a run of separators as one, drops "." and
  // resolves ".." without looking at the disk; *filePart (when asked)
  // points at the last component in `buffer`, or is null when the path ends
  // in a separator. The POSIX layer keeps each separator as it is written.
  DWORD (*GetFullPathNameA)(const char* path, DWORD bufferLength, char* buffer, char** filePart);
  DWORD (*GetCurrentDirectoryA)(DWORD bufferLength, char* buffer);

  // Gives the existing file a second name `newName`: both then name the
  // same bytes, and a file renamed over one of the names later leaves the
  // other naming the old bytes. A read-only file may be linked. Fails with
  // ERROR_FILE_NOT_FOUND when `existing` is missing, ERROR_ALREADY_EXISTS
  // when `newName` is taken, ERROR_NOT_SAME_DEVICE when the two are on
  // different volumes and ERROR_INVALID_FUNCTION when the file system keeps
  // no links (FAT): the caller then copies instead.
  BOOL (*CreateHardLinkA)(const char* newName, const char* existing);
  // Makes the names in the folder `path` durable: a file created, renamed
  // or linked there is found under its new name after a power cut.
  BOOL (*FlushFolder)(const char* path);
  // Opens the file `path` (created when missing, never truncated) for
  // reading and writing so that nobody else can hold it at the same time:
  // a second attempt, from this process or another, fails with
  // ERROR_SHARING_VIOLATION until CloseHandle releases it. The operating
  // system releases it when the holder dies, however it dies; that the file
  // is there means nothing.
  HANDLE (*LockFileExclusive)(const char* path);
  // The identity of the existing folder `path` (a folder's own name, no
  // trailing separator but at a root). Fails with ERROR_FILE_NOT_FOUND or
  // ERROR_PATH_NOT_FOUND when it is not there, ERROR_DIRECTORY when it is a
  // file, and ERROR_INVALID_FUNCTION when the file system gives folders no
  // identity (a file index of 0).
  BOOL (*GetFolderIdentity)(const char* path, FOLDER_IDENTITY* identity);

  // Calls that never follow a link at the path itself (a folder link on
  // the way is followed, as every call follows it).
  //
  // Opens the existing file `path` to set its attributes, times and
  // permission bits (SetFileTime, SetFileAttributesByHandle,
  // SetFileModeByHandle), not its bytes; a read-only file opens. A
  // symbolic link, junction or other reparse point at `path` fails with
  // ERROR_STOPPED_ON_SYMLINK, its target untouched; a folder with
  // ERROR_ACCESS_DENIED. CloseHandle releases it.
  HANDLE (*OpenFileNoFollow)(const char* path);
  // SetFileAttributesA on the file the handle was opened for.
  BOOL (*SetFileAttributesByHandle)(HANDLE file, DWORD attributes);

  // The POSIX permission bits (mode & 07777), which Windows does not have:
  // there both fail with ERROR_INVALID_FUNCTION. GetFileMode reads them
  // from `path` (a link's target, as GetFileAttributesExA reads); the
  // owner write bit is what the read-only attribute says.
  BOOL (*GetFileMode)(const char* path, DWORD* mode);
  // Sets them on an open file: one from OpenFileNoFollow, or a file being
  // written.
  BOOL (*SetFileModeByHandle)(HANDLE file, DWORD mode);

  // When the existing file `path` (a link's target) last changed in any
  // way: its bytes, its attributes, its times or its names. Every write
  // moves it, and no ordinary program sets it, so a file rewritten with its
  // size and last-write time put back still shows: on Windows the change
  // time of the file's basic information, on POSIX the inode's change time.
  BOOL (*GetFileChangeTime)(const char* path, FILETIME* changeTime);

  // How many names the existing file `path` (a link's target) has: more
  // than one when it is hard-linked, and its attributes, times and
  // permission bits then belong to every one of them. 1 where the file
  // system keeps no links (FAT).
  BOOL (*GetFileLinkCount)(const char* path, DWORD* links);
  // The same for an open file (one from OpenFileNoFollow, say).
  BOOL (*GetFileLinkCountByHandle)(HANDLE file, DWORD* links);

  // Who may write in the existing folder `path` (a link's target) besides
  // the administrators (root on POSIX) and the owner of the folder
  // `ownerOf`: their names, ", " between two, written into `names` (`size`
  // bytes, at least 1; cut to fit), "" when no one else may. On POSIX: the
  // folder's owner when it is neither, its group when the group write bit is
  // set, "everyone" when the other write bit is. On Windows: the folder's
  // owner when it is not one of them, and everyone its DACL grants a right
  // to write, add or remove entries, delete it or change its rights or
  // owner (FILE_WRITE_DATA, FILE_APPEND_DATA, FILE_DELETE_CHILD, DELETE,
  // WRITE_DAC, WRITE_OWNER, GENERIC_WRITE, GENERIC_ALL), but for
  // Administrators, SYSTEM and TrustedInstaller; a NULL DACL lets everyone.
  BOOL (*GetFolderOtherWriters)(const char* path, const char* ownerOf, char* names, DWORD size);
  // Folders held open, to be known by their identity and walked one name
  // at a time without following a link. A held folder stays the one it
  // is: on Windows it can be neither renamed nor removed while held; the
  // path GetHeldFolderPath gives leads to it alone (on Linux through the
  // process's own descriptor, whatever is renamed or swapped meanwhile).
  //
  // Opens the existing folder `path` (a folder's own name, no trailing
  // separator but at a root), following a link on the way or at `path`
  // itself. Fails with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it
  // is not there, ERROR_DIRECTORY when it is a file. CloseFolder releases it.
  HANDLE (*OpenFolder)(const char* path);
  // Opens the folder `name` (one name, no separator, neither "." nor "..")
  // in the held folder `folder`, never following a link at `name`: a
  // symbolic link, junction or other reparse point fails with
  // ERROR_STOPPED_ON_SYMLINK, a file with ERROR_DIRECTORY, a missing name
  // with ERROR_FILE_NOT_FOUND, a name that is not one with
  // ERROR_INVALID_NAME. Names match as every call matches them.
  HANDLE (*OpenFolderIn)(HANDLE folder, const char* name);
  // The identity of a held folder (as GetFolderIdentity gives it).
  BOOL (*GetHeldFolderIdentity)(HANDLE folder, FOLDER_IDENTITY* identity);
  // A path that names the held folder for as long as it is held, without a
  // trailing separator but at a root; its length or the size it needs, as
  // GetFullPathNameA gives text.
  DWORD (*GetHeldFolderPath)(HANDLE folder, DWORD bufferLength, char* buffer);
  BOOL (*CloseFolder)(HANDLE folder);

  // The machine's name, which touches no file: on Windows its computer name
  // (GetComputerNameW, in the ANSI code page as every name here), on POSIX
  // its host name. The length and the size it needs as GetFullPathNameA
  // gives text; 0 on failure.
  DWORD (*GetComputerNameA)(DWORD bufferLength, char* buffer);
};

// The table the operating system provides (the real API or our emulation).
const FileOps& SystemFileOps();

// The table in use. InstallFileOps(nullptr) restores SystemFileOps().
const FileOps& CurrentFileOps();
void InstallFileOps(const FileOps* ops);

// Compares two times: -1 if a is earlier, 0 if equal, 1 if a is later.
long CompareFileTime(const FILETIME* a, const FILETIME* b);

// A last-write time as a local date and time (for people to read); FALSE
// when it is none the system can give as one.
BOOL FileTimeToLocalTime(const FILETIME* time, SYSTEMTIME* local);

inline BOOL MoveFileExA(const char* existing, const char* newName, DWORD flags) {
  return CurrentFileOps().MoveFileExA(existing, newName, flags);
}
inline BOOL DeleteFileA(const char* path) { return CurrentFileOps().DeleteFileA(path); }
inline BOOL SetFileAttributesA(const char* path, DWORD attributes) {
  return CurrentFileOps().SetFileAttributesA(path, attributes);
}
inline BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level,
                                 WIN32_FILE_ATTRIBUTE_DATA* data) {
  return CurrentFileOps().GetFileAttributesExA(path, level, data);
}
inline HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  return CurrentFileOps().FindFirstFileA(pattern, data);
}
inline BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
  return CurrentFileOps().FindNextFileA(search, data);
}
inline BOOL FindClose(HANDLE search) { return CurrentFileOps().FindClose(search); }
inline BOOL CreateDirectoryA(const char* path, void* securityAttributes) {
  return CurrentFileOps().CreateDirectoryA(path, securityAttributes);
}
inline BOOL RemoveDirectoryA(const char* path) { return CurrentFileOps().RemoveDirectoryA(path); }
inline HANDLE CreateFileA(const char* path, DWORD desiredAccess, DWORD creationDisposition) {
  return CurrentFileOps().CreateFileA(path, desiredAccess, creationDisposition);
}
inline BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  return CurrentFileOps().ReadFile(file, buffer, size, read);
}
inline BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) {
  return CurrentFileOps().WriteFile(file, buffer, size, written);
}
inline BOOL FlushFileBuffers(HANDLE file) { return CurrentFileOps().FlushFileBuffers(file); }
inline BOOL CloseHandle(HANDLE file) { return CurrentFileOps().CloseHandle(file); }
inline BOOL SetFileTime(HANDLE file, const FILETIME* lastWriteTime) {
  return CurrentFileOps().SetFileTime(file, lastWriteTime);
}
inline BOOL SetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod) {
  return CurrentFileOps().SetFilePointerEx(file, distance, newPosition, moveMethod);
}
inline DWORD GetLastError() { return CurrentFileOps().GetLastError(); }
inline void SetLastError(DWORD error) { CurrentFileOps().SetLastError(error); }
inline void Sleep(DWORD milliseconds) { CurrentFileOps().Sleep(milliseconds); }
inline void GetLocalTime(SYSTEMTIME* time) { CurrentFileOps().GetLocalTime(time); }
inline DWORD GetTickCount() { return CurrentFileOps().GetTickCount(); }
inline DWORD GetFullPathNameA(const char* path, DWORD bufferLength, char* buffer, char** filePart) {
  return CurrentFileOps().GetFullPathNameA(path, bufferLength, buffer, filePart);
}
inline DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
  return CurrentFileOps().GetCurrentDirectoryA(bufferLength, buffer);
}
inline BOOL CreateHardLinkA(const char* newName, const char* existing) {
  return CurrentFileOps().CreateHardLinkA(newName, existing);
}
inline BOOL FlushFolder(const char* path) { return CurrentFileOps().FlushFolder(path); }
inline HANDLE LockFileExclusive(const char* path) { return CurrentFileOps().LockFileExclusive(path); }
inline BOOL GetFolderIdentity(const char* path, FOLDER_IDENTITY* identity) {
  return CurrentFileOps().GetFolderIdentity(path, identity);
}

inline HANDLE OpenFileNoFollow(const char* path) { return CurrentFileOps().OpenFileNoFollow(path); }
inline BOOL SetFileAttributesByHandle(HANDLE file, DWORD attributes) {
  return CurrentFileOps().SetFileAttributesByHandle(file, attributes);
}
inline BOOL GetFileMode(const char* path, DWORD* mode) { return CurrentFileOps().GetFileMode(path, mode); }
inline BOOL SetFileModeByHandle(HANDLE file, DWORD mode) { return CurrentFileOps().SetFileModeByHandle(file, mode); }

inline BOOL GetFileChangeTime(const char* path, FILETIME* changeTime) {
  return CurrentFileOps().GetFileChangeTime(path, changeTime);
}

inline BOOL GetFileLinkCount(const char* path, DWORD* links) { return CurrentFileOps().GetFileLinkCount(path, links); }
inline BOOL GetFileLinkCountByHandle(HANDLE file, DWORD* links) {
  return CurrentFileOps().GetFileLinkCountByHandle(file, links);
}
inline BOOL GetFolderOtherWriters(const char* path, const char* ownerOf, char* names, DWORD size) {
  return CurrentFileOps().GetFolderOtherWriters(path, ownerOf, names, size);
}
inline DWORD GetComputerNameA(DWORD bufferLength, char* buffer) {
  return CurrentFileOps().GetComputerNameA(bufferLength, buffer);
}
inline HANDLE OpenFolder(const char* path) { return CurrentFileOps().OpenFolder(path); }
inline HANDLE OpenFolderIn(HANDLE folder, const char* name) { return CurrentFileOps().OpenFolderIn(folder, name); }
inline BOOL GetHeldFolderIdentity(HANDLE folder, FOLDER_IDENTITY* identity) {
  return CurrentFileOps().GetHeldFolderIdentity(folder, identity);
}
inline DWORD GetHeldFolderPath(HANDLE folder, DWORD bufferLength, char* buffer) {
  return CurrentFileOps().GetHeldFolderPath(folder, bufferLength, buffer);
}
inline BOOL CloseFolder(HANDLE folder) { return CurrentFileOps().CloseFolder(folder); }

}  // namespace plat
