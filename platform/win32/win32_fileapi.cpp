// The file services on Windows: thin adapters from the table to the real
// narrow-character API. What may go here: Win32 calls and type conversions.
//
// Our header comes before <windows.h>: its constants share names with the
// SDK's macros, which must not rewrite our declarations.
#include "platform/fileapi.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <string>
#include <vector>

static_assert(ERROR_FILE_NOT_FOUND == 2 && ERROR_PATH_NOT_FOUND == 3 && ERROR_ACCESS_DENIED == 5 &&
                  ERROR_FILE_EXISTS == 80 && ERROR_ALREADY_EXISTS == 183 && ERROR_SHARING_VIOLATION == 32 &&
                  ERROR_DISK_FULL == 112 && ERROR_LOCK_VIOLATION == 33 && ERROR_INVALID_FUNCTION == 1 &&
                  ERROR_NOT_SAME_DEVICE == 17 && ERROR_BAD_FILE_TYPE == 222,
              "error codes");
static_assert(FILE_ATTRIBUTE_NORMAL == 0x80 && FILE_ATTRIBUTE_READONLY == 1, "attributes");
static_assert(sizeof(::FILETIME) == sizeof(plat::FILETIME), "FILETIME layout");
static_assert(OPEN_ALWAYS == 4 && OPEN_EXISTING == 3 && CREATE_NEW == 1 && CREATE_ALWAYS == 2, "dispositions");

namespace plat {
namespace {

::FILETIME ToWin(const FILETIME& t) { return ::FILETIME{t.dwLowDateTime, t.dwHighDateTime}; }
FILETIME FromWin(const ::FILETIME& t) { return FILETIME{t.dwLowDateTime, t.dwHighDateTime}; }

// Whether the system takes paths beyond MAX_PATH in this process: Windows
// 10 1607 and later, with long paths enabled and our manifest's
// longPathAware.
// Asked while a failed call's error is the one to tell: the lookup, which
// fails with an error of its own where the system lacks the call (before
// Windows 10, Wine), leaves the last error as it found it.
bool LongPathsEnabled() {
  const DWORD error = ::GetLastError();
  static const bool enabled = [] {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (!ntdll) return false;
    void* const found = reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlAreLongPathsEnabled"));
    if (!found) return false;
    return reinterpret_cast<BOOLEAN(WINAPI*)()>(found)() != 0;
  }();
  ::SetLastError(error);
  return enabled;
}

// The longest name a file system Windows writes takes (NTFS, the long
// names of FAT32, exFAT, ReFS, UDF), in UTF-16 units.
constexpr std::size_t kLongestName = 255;

// Whether a component of `path` is longer than kLongestName. Split in
// UTF-16, where no trail byte of a double-byte code page can pass for a
// separator. Leaves the last error as it found it.
bool HasNameTooLong(const char* path) {
  const DWORD error = ::GetLastError();
  bool tooLong = false;
  const int size = ::MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (size > 0) {
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (::MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], size) == size) {
      std::size_t name = 0;
      for (const wchar_t c : wide) {
        const bool end = c == L'\\' || c == L'/' || c == L'\0';
        tooLong = tooLong || (end && name > kLongestName);
        name = end ? 0 : name + 1;
      }
    }
  }
  ::SetLastError(error);
  return tooLong;
}

// A path the system refuses for its length fails as "path not found",
// which would send the user looking for a folder that is there: it is
// told as too long. `limit` is the call's own (MAX_PATH, less 12 for a
// folder to be made). A name longer than the file system takes fails as an
// invalid name, as does a name with a character no name may hold (or, on
// some systems, as a file not found): only its length tells them apart,
// and a path with such a name, which can name nothing, is told as too
// long. Gives `result` as it is.
template <typename Result>
Result TooLongIfSo(Result result, std::size_t limit, const char* path, const char* other = nullptr) {
  const DWORD error = ::GetLastError();
  if ((error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
      (HasNameTooLong(path) || (other && HasNameTooLong(other)))) {
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return result;
  }
  if (error != ERROR_PATH_NOT_FOUND || LongPathsEnabled()) return result;
  if (std::strlen(path) >= limit || (other && std::strlen(other) >= limit)) ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return result;
}

BOOL WinMoveFileExA(const char* existing, const char* newName, DWORD flags) {
  const BOOL moved = ::MoveFileExA(existing, newName, flags);
  return moved ? moved : TooLongIfSo(moved, MAX_PATH, existing, newName);
}
BOOL WinDeleteFileA(const char* path) {
  const BOOL deleted = ::DeleteFileA(path);
  return deleted ? deleted : TooLongIfSo(deleted, MAX_PATH, path);
}
BOOL WinSetFileAttributesA(const char* path, DWORD attributes) {
  const BOOL set = ::SetFileAttributesA(path, attributes);
  return set ? set : TooLongIfSo(set, MAX_PATH, path);
}

BOOL WinGetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS, WIN32_FILE_ATTRIBUTE_DATA* data) {
  ::WIN32_FILE_ATTRIBUTE_DATA d;
  if (!::GetFileAttributesExA(path, ::GetFileExInfoStandard, &d)) return TooLongIfSo(0, MAX_PATH, path);
  data->dwFileAttributes = d.dwFileAttributes;
  data->ftCreationTime = FromWin(d.ftCreationTime);
  data->ftLastAccessTime = FromWin(d.ftLastAccessTime);
  data->ftLastWriteTime = FromWin(d.ftLastWriteTime);
  data->nFileSizeHigh = d.nFileSizeHigh;
  data->nFileSizeLow = d.nFileSizeLow;
  return 1;
}

void CopyFindData(const ::WIN32_FIND_DATAA& from, WIN32_FIND_DATAA* to) {
  std::memset(to, 0, sizeof *to);
  to->dwFileAttributes = from.dwFileAttributes;
  std::memcpy(to->cFileName, from.cFileName, sizeof to->cFileName);
  to->cFileName[sizeof to->cFileName - 1] = '\0';
}

HANDLE WinFindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  ::WIN32_FIND_DATAA d;
  ::HANDLE h = ::FindFirstFileA(pattern, &d);
  if (h == INVALID_HANDLE_VALUE) return TooLongIfSo(h, MAX_PATH, pattern);
  CopyFindData(d, data);
  return h;
}

BOOL WinFindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
  ::WIN32_FIND_DATAA d;
  if (!::FindNextFileA(search, &d)) return 0;
  CopyFindData(d, data);
  return 1;
}

BOOL WinFindClose(HANDLE search) { return ::FindClose(search); }
// The security descriptor of a folder made with OWN_FOLDER_RIGHTS: a DACL
// of its own (protected from the parent's, which may let every user
// write), granting all to SYSTEM, Administrators and the creator (the
// token's owner for new objects: Administrators when elevated, else the
// user), and reading to Users, each handed down to files and folders
// made in it.
class OwnFolderSecurity {
 public:
  OwnFolderSecurity() {
    ::DWORD size = sizeof system_;
    if (!::CreateWellKnownSid(::WinLocalSystemSid, nullptr, system_, &size)) return;
    size = sizeof administrators_;
    if (!::CreateWellKnownSid(::WinBuiltinAdministratorsSid, nullptr, administrators_, &size)) return;
    size = sizeof users_;
    if (!::CreateWellKnownSid(::WinBuiltinUsersSid, nullptr, users_, &size)) return;
    ::HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    ::DWORD needed = 0;
    ::GetTokenInformation(token, ::TokenOwner, nullptr, 0, &needed);
    owner_.resize(needed ? needed : 1);
    const BOOL got = ::GetTokenInformation(token, ::TokenOwner, owner_.data(), needed, &needed);
    const ::DWORD error = ::GetLastError();
    ::CloseHandle(token);
    if (!got) {
      ::SetLastError(error);
      return;
    }
    const ::PSID creator = reinterpret_cast<::TOKEN_OWNER*>(owner_.data())->Owner;
    const ::PSID granted[] = {system_, administrators_, creator, users_};
    ::DWORD aclSize = sizeof(::ACL);
    for (::PSID sid : granted) aclSize += sizeof(::ACCESS_ALLOWED_ACE) - sizeof(::DWORD) + ::GetLengthSid(sid);
    acl_.resize(aclSize);
    ::PACL acl = reinterpret_cast<::PACL>(acl_.data());
    const ::DWORD inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION)) return;
    for (::PSID sid : granted) {
      const ::DWORD rights = sid == users_ ? FILE_GENERIC_READ | FILE_GENERIC_EXECUTE : FILE_ALL_ACCESS;
      if (!::AddAccessAllowedAceEx(acl, ACL_REVISION, inherited, rights, sid)) return;
    }
    if (!::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    ready_ = true;
  }
  // False, the last error telling why, when it could not be made.
  bool ready() const { return ready_; }
  ::SECURITY_ATTRIBUTES* attributes() {
    attributes_ = ::SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
    return &attributes_;
  }

 private:
  ::BYTE system_[SECURITY_MAX_SID_SIZE];
  ::BYTE administrators_[SECURITY_MAX_SID_SIZE];
  ::BYTE users_[SECURITY_MAX_SID_SIZE];
  std::vector<::BYTE> owner_;
  std::vector<::BYTE> acl_;
  ::SECURITY_DESCRIPTOR descriptor_;
  ::SECURITY_ATTRIBUTES attributes_;
  bool ready_ = false;
};

BOOL WinCreateDirectoryA(const char* path, void* rights) {
  BOOL made = 0;
  if (rights) {
    OwnFolderSecurity security;
    if (!security.ready()) return 0;
    made = ::CreateDirectoryA(path, security.attributes());
  } else {
    made = ::CreateDirectoryA(path, nullptr);
  }
  return made ? made : TooLongIfSo(made, MAX_PATH - 12, path);
}
BOOL WinRemoveDirectoryA(const char* path) {
  const BOOL removed = ::RemoveDirectoryA(path);
  return removed ? removed : TooLongIfSo(removed, MAX_PATH, path);
}

// A handle just opened, kept only when it is a file on a disk: a pipe, a
// console or another device (a path such as \\.\pipe\x, or NUL) is closed
// and refused with ERROR_BAD_FILE_TYPE.
::HANDLE OnDiskOnly(::HANDLE h) {
  if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) == FILE_TYPE_DISK) return h;
  ::CloseHandle(h);
  ::SetLastError(ERROR_BAD_FILE_TYPE);
  return INVALID_HANDLE_VALUE;
}

HANDLE WinCreateFileA(const char* path, DWORD access, DWORD disposition) {
  // Readers share with readers; a writer shares with nobody. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened.
  const DWORD share = (access & GENERIC_WRITE) ? 0 : FILE_SHARE_READ;
  const ::HANDLE h = ::CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h != INVALID_HANDLE_VALUE ? OnDiskOnly(h) : TooLongIfSo(h, MAX_PATH, path);
}

BOOL WinReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read) {
  ::DWORD n = 0;
  const BOOL ok = ::ReadFile(file, buffer, size, &n, nullptr);
  *read = n;
  return ok;
}

BOOL WinWriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written) {
  ::DWORD n = 0;
  const BOOL ok = ::WriteFile(file, buffer, size, &n, nullptr);
  *written = n;
  if (ok && n != size) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  return ok;
}

BOOL WinFlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }
BOOL WinCloseHandle(HANDLE file) { return ::CloseHandle(file); }

BOOL WinSetFileTime(HANDLE file, const FILETIME* lastWriteTime) {
  const ::FILETIME t = ToWin(*lastWriteTime);
  return ::SetFileTime(file, nullptr, nullptr, &t);
}

BOOL WinSetFilePointerEx(HANDLE file, std::int64_t distance, std::int64_t* newPosition, DWORD moveMethod) {
  ::LARGE_INTEGER d, position;
  d.QuadPart = distance;
  if (!::SetFilePointerEx(file, d, &position, moveMethod)) return 0;
  if (newPosition) *newPosition = position.QuadPart;
  return 1;
}

DWORD WinGetLastError() { return ::GetLastError(); }
void WinSetLastError(DWORD error) { ::SetLastError(error); }
void WinSleep(DWORD milliseconds) { ::Sleep(milliseconds); }

void WinGetLocalTime(SYSTEMTIME* time) {
  ::SYSTEMTIME t;
  ::GetLocalTime(&t);
  *time = SYSTEMTIME{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}
DWORD WinGetTickCount() { return ::GetTickCount(); }

DWORD WinGetFullPathNameA(const char* path, DWORD bufferLength, char* buffer, char** filePart) {
  return ::GetFullPathNameA(path, bufferLength, buffer, filePart);
}
DWORD WinGetCurrentDirectoryA(DWORD bufferLength, char* buffer) { return ::GetCurrentDirectoryA(bufferLength, buffer); }

// The computer name as Windows keeps it (in UTF-16), in the ANSI code page
// every other name here is in.
DWORD WinGetComputerNameA(DWORD bufferLength, char* buffer) {
  wchar_t wide[MAX_COMPUTERNAME_LENGTH + 1] = {};
  ::DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!::GetComputerNameW(wide, &size)) return 0;
  const int needed = ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  std::string name(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(size), &name[0], needed, nullptr, nullptr);
  if (name.size() + 1 > bufferLength) return static_cast<DWORD>(name.size() + 1);
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<DWORD>(name.size());
}

BOOL WinCreateHardLinkA(const char* newName, const char* existing) {
  const BOOL linked = ::CreateHardLinkA(newName, existing, nullptr);
  return linked ? linked : TooLongIfSo(linked, MAX_PATH, newName, existing);
}

// Nothing to do: NTFS journals its metadata, so a name it has made needs no
// flush of its folder to survive a power cut.
BOOL WinFlushFolder(const char*) { return TRUE; }

// Sharing nothing: every other open of the file fails with
// ERROR_SHARING_VIOLATION while this handle is open.
HANDLE WinLockFileExclusive(const char* path) {
  return OnDiskOnly(
      ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A folder's identity in its information: none (ERROR_INVALID_FUNCTION)
// where the file system gives it a file index of 0.
BOOL IdentityIn(const ::BY_HANDLE_FILE_INFORMATION& info, FOLDER_IDENTITY* identity) {
  if (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0) {
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return 1;
}

// A folder opens only with FILE_FLAG_BACKUP_SEMANTICS; reading its
// attributes needs no other right, and sharing everything disturbs nobody.
BOOL WinGetFolderIdentity(const char* path, FOLDER_IDENTITY* identity) {
  const ::HANDLE folder = ::CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return 0;
  ::BY_HANDLE_FILE_INFORMATION info;
  const BOOL got = ::GetFileInformationByHandle(folder, &info);
  const ::DWORD error = ::GetLastError();
  ::CloseHandle(folder);
  if (!got) {
    ::SetLastError(error);
    return 0;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  return IdentityIn(info, identity);
}

// The file itself, never a link's target: FILE_FLAG_OPEN_REPARSE_POINT
// opens the link, which is then refused. Attribute rights alone, which a
// read-only file grants; sharing everything disturbs no reader.
HANDLE WinOpenFileNoFollow(const char* path) {
  const ::HANDLE h = ::CreateFileA(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return TooLongIfSo(h, MAX_PATH, path);
  ::BY_HANDLE_FILE_INFORMATION info;
  ::DWORD error = ERROR_SUCCESS;
  if (::GetFileType(h) != FILE_TYPE_DISK) error = ERROR_BAD_FILE_TYPE;
  else if (!::GetFileInformationByHandle(h, &info)) error = ::GetLastError();
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) error = plat::ERROR_STOPPED_ON_SYMLINK;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) error = ERROR_ACCESS_DENIED;
  if (error == ERROR_SUCCESS) return h;
  ::CloseHandle(h);
  ::SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// Zero times leave the times as they are; attributes of zero would too,
// so "none" is FILE_ATTRIBUTE_NORMAL.
BOOL WinSetFileAttributesByHandle(HANDLE file, DWORD attributes) {
  ::FILE_BASIC_INFO info;
  std::memset(&info, 0, sizeof info);
  info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return ::SetFileInformationByHandle(file, ::FileBasicInfo, &info, sizeof info);
}

// Windows keeps no permission bits.
BOOL WinGetFileMode(const char*, DWORD*) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}
BOOL WinSetFileModeByHandle(HANDLE, DWORD) {
  ::SetLastError(ERROR_INVALID_FUNCTION);
  return 0;
}

// Attribute rights alone, sharing everything: a look that disturbs no one.
BOOL WinGetFileChangeTime(const char* path, FILETIME* changeTime) {
  const ::HANDLE h = ::CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return TooLongIfSo(0, MAX_PATH, path);
  ::FILE_BASIC_INFO info;
  const BOOL got = ::GetFileInformationByHandleEx(h, ::FileBasicInfo, &info, sizeof info);
  const ::DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (!got) {
    ::SetLastError(error);
    return 0;
  }
  const std::uint64_t ticks = static_cast<std::uint64_t>(info.ChangeTime.QuadPart);
  *changeTime = FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  return 1;
}

BOOL LinkCountOf(::HANDLE file, DWORD* links) {
  ::BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return 0;
  // A folder has no other names.
  *links = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks == 0 ? 1 : info.nNumberOfLinks;
  return 1;
}

// Attribute rights alone, sharing everything: a look that disturbs no one.
BOOL WinGetFileLinkCount(const char* path, DWORD* links) {
  const ::HANDLE h = ::CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return TooLongIfSo(0, MAX_PATH, path);
  const BOOL got = LinkCountOf(h, links);
  const ::DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (!got) ::SetLastError(error);
  return got;
}

BOOL WinGetFileLinkCountByHandle(HANDLE file, DWORD* links) { return LinkCountOf(file, links); }

// A folder's owner and DACL, as GetNamedSecurityInfoA gives them; freed
// when it goes.
struct FolderSecurity {
  ::PSECURITY_DESCRIPTOR descriptor = nullptr;
  ::PSID owner = nullptr;
  ::PACL dacl = nullptr;

  ~FolderSecurity() {
    if (descriptor) ::LocalFree(descriptor);
  }
  // False, with the last error set, when it cannot be read.
  bool Read(const char* path) {
    const ::DWORD error =
        ::GetNamedSecurityInfoA(const_cast<char*>(path), ::SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                nullptr, &descriptor);
    if (error == ERROR_SUCCESS) return true;
    ::SetLastError(error);
    return false;
  }
};

std::string SidText(::PSID sid) {
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(sid, &text)) return "?";
  const std::string s = text;
  ::LocalFree(text);
  return s;
}

// "DOMAIN\name", or the SID's text when the name cannot be found.
std::string AccountName(::PSID sid) {
  char name[256], domain[256];
  ::DWORD nameSize = sizeof name, domainSize = sizeof domain;
  ::SID_NAME_USE use;
  if (!::LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return SidText(sid);
  return domain[0] ? std::string(domain) + "\\" + name : std::string(name);
}

// Those who may write whatever a DACL says: Administrators, SYSTEM and
// TrustedInstaller. CREATOR OWNER and CREATOR GROUP grant nothing on the
// folder itself, and OWNER RIGHTS is its owner, judged as the owner.
bool TrustedOrNoOne(::PSID sid) {
  static const char* const kTrusted[] = {
      "S-1-5-32-544",  // BUILTIN\Administrators
      "S-1-5-18",      // NT AUTHORITY\SYSTEM
      "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // NT SERVICE\TrustedInstaller
      "S-1-3-0",       // CREATOR OWNER
      "S-1-3-1",       // CREATOR GROUP
      "S-1-3-4",       // OWNER RIGHTS
  };
  const std::string text = SidText(sid);
  for (const char* trusted : kTrusted)
    if (text == trusted) return true;
  return false;
}

// The rights that change what a folder holds, or who may.
constexpr ::DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

BOOL WinGetFolderOtherWriters(const char* path, const char* ownerOf, char* names, DWORD size) {
  if (size == 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ::DWORD attributes = ::GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return TooLongIfSo(0, MAX_PATH, path);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  FolderSecurity folder, program;
  if (!folder.Read(path) || !program.Read(ownerOf)) return 0;
  const auto trusted = [&](::PSID sid) {
    return TrustedOrNoOne(sid) || (program.owner && ::EqualSid(sid, program.owner));
  };
  std::vector<std::string> others;
  const auto add = [&](const std::string& who) {
    for (const std::string& seen : others)
      if (seen == who) return;
    others.push_back(who);
  };
  // An owner may always change the rights.
  if (folder.owner && !trusted(folder.owner)) add(AccountName(folder.owner));
  if (!folder.dacl) add("Everyone");
  for (::DWORD i = 0; folder.dacl && i < folder.dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(folder.dacl, i, &ace)) continue;
    const ::ACE_HEADER* header = static_cast<::ACE_HEADER*>(ace);
    // An ACE handed down only to what the folder holds is judged there.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) continue;
    ::ACCESS_ALLOWED_ACE* allowed = static_cast<::ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & kWriteRights) == 0) continue;
    ::PSID sid = &allowed->SidStart;
    if (!trusted(sid)) add(AccountName(sid));
  }
  std::string text;
  for (const std::string& who : others) text += (text.empty() ? "" : ", ") + who;
  if (text.size() >= size) text.resize(size - 1);
  std::memcpy(names, text.c_str(), text.size() + 1);
  return 1;
}

// A held folder: its handle, opened without delete sharing, so that the
// folder can be neither renamed nor removed while it is held, and the path
// that names it.
struct HeldFolder {
  ::HANDLE handle;
  std::string path;
};

// The path the system gives the open folder, without links and without the
// "\\?\" it puts before it; `reachedBy` when it gives none.
std::string FinalPathOf(::HANDLE h, const std::string& reachedBy) {
  std::string path(MAX_PATH + 1, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    const ::DWORD n = ::GetFinalPathNameByHandleA(h, &path[0], static_cast<::DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\" + path.substr(7);
      if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
      return path;
    }
    path.assign(n + 1, '\0');
  }
  return reachedBy;
}

// Opens `path` as a held folder; with `noFollow`, a reparse point at it is
// refused rather than followed.
HANDLE OpenHeld(const std::string& path, bool noFollow, const std::string* named) {
  const ::HANDLE h =
      ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (h == INVALID_HANDLE_VALUE) return TooLongIfSo(h, MAX_PATH, path.c_str());
  ::BY_HANDLE_FILE_INFORMATION info;
  ::DWORD error = ERROR_SUCCESS;
  if (!::GetFileInformationByHandle(h, &info)) error = ::GetLastError();
  else if (noFollow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    error = plat::ERROR_STOPPED_ON_SYMLINK;
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) error = ERROR_DIRECTORY;
  if (error != ERROR_SUCCESS) {
    ::CloseHandle(h);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return new HeldFolder{h, named ? *named : FinalPathOf(h, path)};
}

HANDLE WinOpenFolder(const char* path) { return OpenHeld(path, false, nullptr); }

HANDLE WinOpenFolderIn(HANDLE folder, const char* name) {
  if (folder == nullptr || folder == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  const std::string want = name ? name : "";
  if (want.empty() || want == "." || want == ".." || want.find_first_of("/\\:") != std::string::npos) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::string& parent = static_cast<const HeldFolder*>(folder)->path;
  const std::string path = parent + (parent.back() == '\\' ? "" : "\\") + want;
  const HANDLE held = OpenHeld(path, true, &path);
  if (held == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND)
    ::SetLastError(ERROR_FILE_NOT_FOUND);
  return held;
}

BOOL WinGetHeldFolderIdentity(HANDLE folder, FOLDER_IDENTITY* identity) {
  ::BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(static_cast<const HeldFolder*>(folder)->handle, &info)) return 0;
  return IdentityIn(info, identity);
}

DWORD WinGetHeldFolderPath(HANDLE folder, DWORD bufferLength, char* buffer) {
  const std::string& path = static_cast<const HeldFolder*>(folder)->path;
  if (path.size() + 1 > bufferLength) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL WinCloseFolder(HANDLE folder) {
  auto* held = static_cast<HeldFolder*>(folder);
  const BOOL closed = ::CloseHandle(held->handle);
  delete held;
  return closed;
}

const FileOps kWin32FileOps = {
    WinMoveFileExA,      WinDeleteFileA,      WinSetFileAttributesA,
    WinGetFileAttributesExA, WinFindFirstFileA, WinFindNextFileA, WinFindClose,
    WinCreateDirectoryA, WinRemoveDirectoryA, WinCreateFileA,     WinReadFile,
    WinWriteFile,        WinFlushFileBuffers, WinCloseHandle,     WinSetFileTime,
    WinSetFilePointerEx, WinGetLastError,     WinSetLastError,    WinSleep,
    WinGetLocalTime,     WinGetTickCount,
    WinGetFullPathNameA, WinGetCurrentDirectoryA,
    WinCreateHardLinkA,  WinFlushFolder,      WinLockFileExclusive,
    WinGetFolderIdentity,
    WinOpenFileNoFollow, WinSetFileAttributesByHandle,
    WinGetFileMode,      WinSetFileModeByHandle,
    WinGetFileChangeTime,
    WinGetFileLinkCount, WinGetFileLinkCountByHandle,
    WinGetFolderOtherWriters,
    WinOpenFolder,       WinOpenFolderIn,     WinGetHeldFolderIdentity,
    WinGetHeldFolderPath, WinCloseFolder,
    WinGetComputerNameA,
};

}  // namespace

const FileOps& SystemFileOps() { return kWin32FileOps; }

BOOL FileTimeToLocalTime(const FILETIME* time, SYSTEMTIME* local) {
  const ::FILETIME utc = ToWin(*time);
  ::FILETIME here;
  ::SYSTEMTIME t;
  if (!::FileTimeToLocalFileTime(&utc, &here) || !::FileTimeToSystemTime(&here, &t)) return FALSE;
  *local = SYSTEMTIME{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  return TRUE;
}

}  // namespace plat
