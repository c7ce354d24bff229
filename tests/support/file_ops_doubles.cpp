#include "tests/support/file_ops_doubles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/wildcard.h"
#include "tests/support/paths.h"

namespace {

// Deliberately not the installed table, which would lead a replacement back into itself.
const plat::FileOps& Base() { return plat::SystemFileOps(); }

// ---- loose searches ----

plat::HANDLE LooseFindFirst(const char* pattern, plat::WIN32_FIND_DATAA* data) {
  std::string p = pattern;
  const std::size_t sep = p.find_last_of("\\/");
  const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  if (p.find_first_of("*?", nameStart) != std::string::npos) p = p.substr(0, nameStart) + "*";
  return Base().FindFirstFileA(p.c_str(), data);
}

// ---- a mapped drive ----

std::string g_drive;
std::string g_folder;  // without a trailing separator

// Swaps the drive at the start of a path, in any letter case, for the folder. With drive "Q:" and
// folder "C:\t", "q:\a.fil" becomes "C:\t\a.fil": the rest brings its own separator. Other paths
// come back unchanged.
std::string Map(const char* path) {
  const std::string p = path;
  if (p.size() < g_drive.size()) return p;
  for (std::size_t i = 0; i < g_drive.size(); ++i) {
    if (plat::FoldCase(p[i]) != plat::FoldCase(g_drive[i])) return p;
  }
  return g_folder + p.substr(g_drive.size());
}

using namespace plat;

// The functions from here on translate only paths. Handles they return are the system's own, so
// calls on handles need no replacement. The paths must not be null, as Map builds a string from
// them.
BOOL MapMove(const char* a, const char* b, DWORD f) { return Base().MoveFileExA(Map(a).c_str(), Map(b).c_str(), f); }
BOOL MapDelete(const char* p) { return Base().DeleteFileA(Map(p).c_str()); }
BOOL MapSetAttributes(const char* p, DWORD a) { return Base().SetFileAttributesA(Map(p).c_str(), a); }
BOOL MapGetAttributes(const char* p, GET_FILEEX_INFO_LEVELS l, WIN32_FILE_ATTRIBUTE_DATA* d) {
  return Base().GetFileAttributesExA(Map(p).c_str(), l, d);
}
HANDLE MapFindFirst(const char* p, WIN32_FIND_DATAA* d) { return Base().FindFirstFileA(Map(p).c_str(), d); }
BOOL MapCreateDirectory(const char* p, void* s) { return Base().CreateDirectoryA(Map(p).c_str(), s); }
BOOL MapRemoveDirectory(const char* p) { return Base().RemoveDirectoryA(Map(p).c_str()); }
HANDLE MapCreateFile(const char* p, DWORD a, DWORD c) { return Base().CreateFileA(Map(p).c_str(), a, c); }
BOOL MapCreateHardLink(const char* n, const char* e) { return Base().CreateHardLinkA(Map(n).c_str(), Map(e).c_str()); }
BOOL MapFlushFolder(const char* p) { return Base().FlushFolder(Map(p).c_str()); }
HANDLE MapLockFileExclusive(const char* p) { return Base().LockFileExclusive(Map(p).c_str()); }
BOOL MapGetFolderIdentity(const char* p, FOLDER_IDENTITY* i) { return Base().GetFolderIdentity(Map(p).c_str(), i); }
HANDLE MapOpenFileNoFollow(const char* p) { return Base().OpenFileNoFollow(Map(p).c_str()); }
BOOL MapGetFileMode(const char* p, DWORD* m) { return Base().GetFileMode(Map(p).c_str(), m); }
BOOL MapGetFileChangeTime(const char* p, FILETIME* t) { return Base().GetFileChangeTime(Map(p).c_str(), t); }
BOOL MapGetFileLinkCount(const char* p, DWORD* n) { return Base().GetFileLinkCount(Map(p).c_str(), n); }
// The folder and the path of `ownerOf` are both mapped; `names` is the answer and passes through
// as it is.
BOOL MapGetFolderOtherWriters(const char* p, const char* o, char* names, DWORD size) {
  return Base().GetFolderOtherWriters(Map(p).c_str(), Map(o).c_str(), names, size);
}
HANDLE MapOpenFolder(const char* p) { return Base().OpenFolder(Map(p).c_str()); }

// ---- hidden and system attributes ----

constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// Holds an entry only for a file with at least one of the two flags, so a missing key means
// neither.
std::map<std::string, DWORD> g_hiddenSystem;  // by Key()
// The key each handle was opened under, because a set by handle gives no path.
std::map<HANDLE, std::string> g_attributeHandles;

// One spelling for each file, so that "db/A.fil" and "DB\a.fil" share an entry: full path,
// backslashes, folded case.
std::string Key(const char* given) {
  // A file named through a held folder is the file at its own path.
  const std::string through = ThroughHeldFolder(given);
  const char* path = through.c_str();
  char full[4096];
  const DWORD n = Base().GetFullPathNameA(path, sizeof full, full, nullptr);
  // If the full path cannot be had or does not fit, the path as given serves as the key.
  std::string key = n > 0 && n < sizeof full ? std::string(full, n) : std::string(path);
  for (char& c : key) c = c == '/' ? '\\' : FoldCase(c);
  return key;
}

// Stores only the hidden and system bits. A set without them, such as read-only alone, clears what
// was kept, as a set replaces all flags.
void Keep(const std::string& key, DWORD attributes) {
  if (attributes & kHiddenSystem) g_hiddenSystem[key] = attributes & kHiddenSystem;
  else g_hiddenSystem.erase(key);
}

DWORD Kept(const std::string& key) {
  const auto found = g_hiddenSystem.find(key);
  return found == g_hiddenSystem.end() ? 0 : found->second;
}

BOOL HsGetAttributes(const char* p, GET_FILEEX_INFO_LEVELS l, WIN32_FILE_ATTRIBUTE_DATA* d) {
  if (!Base().GetFileAttributesExA(p, l, d)) return FALSE;
  // Adds the kept flags to the system's answer for files; a folder is reported as the system gives
  // it.
  if (!(d->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) d->dwFileAttributes |= Kept(Key(p));
  return TRUE;
}
BOOL HsSetAttributes(const char* p, DWORD a) {
  // Kept only once the system has accepted the set, so a refused one leaves the flags as they
  // were.
  if (!Base().SetFileAttributesA(p, a)) return FALSE;
  Keep(Key(p), a);
  return TRUE;
}
HANDLE HsOpenFileNoFollow(const char* p) {
  const HANDLE h = Base().OpenFileNoFollow(p);
  if (h != INVALID_HANDLE_VALUE) g_attributeHandles[h] = Key(p);
  return h;
}
BOOL HsSetAttributesByHandle(HANDLE h, DWORD a) {
  if (!Base().SetFileAttributesByHandle(h, a)) return FALSE;
  const auto found = g_attributeHandles.find(h);
  if (found != g_attributeHandles.end()) Keep(found->second, a);
  return TRUE;
}
BOOL HsCloseHandle(HANDLE h) {
  // The system may give this value to another file later, which must not inherit the key.
  g_attributeHandles.erase(h);
  return Base().CloseHandle(h);
}
BOOL HsMove(const char* a, const char* b, DWORD f) {
  if (!Base().MoveFileExA(a, b, f)) return FALSE;
  const std::string from = Key(a);
  const DWORD kept = Kept(from);
  // Erased before the new name is written: for a rename from "A.fil" to "a.fil" both keys are
  // equal, and the other order would lose the flags. Whatever the replaced file had goes too,
  // since Keep erases the entry when `kept` is 0.
  g_hiddenSystem.erase(from);
  Keep(Key(b), kept);
  return TRUE;
}
BOOL HsDelete(const char* p) {
  if (!Base().DeleteFileA(p)) return FALSE;
  // A new file of the same name must start without the old flags.
  g_hiddenSystem.erase(Key(p));
  return TRUE;
}
BOOL HsCreateHardLink(const char* n, const char* e) {
  if (!Base().CreateHardLinkA(n, e)) return FALSE;
  // The new name gets a copy of the flags; a later set changes only the entry of the name it was
  // given.
  Keep(Key(n), Kept(Key(e)));
  return TRUE;
}

// ---- reversed searches ----

// The entries of one search, read whole from the system's search, and the
// error its end gave.
struct ReversedSearch {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
  DWORD endError = ERROR_NO_MORE_FILES;
};

// Reads the whole search at once and hands it out from the end: for a, b, c the caller gets c, b,
// a. Files that appear or vanish afterwards are not noticed. The handle returned is really the
// ReversedSearch, so only ReversedFindNext and ReversedFindClose can take it, and the latter frees
// it.
HANDLE ReversedFindFirst(const char* pattern, WIN32_FIND_DATAA* data) {
  WIN32_FIND_DATAA entry{};
  const HANDLE base = Base().FindFirstFileA(pattern, &entry);
  if (base == INVALID_HANDLE_VALUE) return base;
  auto* search = new ReversedSearch;
  do {
    search->entries.push_back(entry);
  } while (Base().FindNextFileA(base, &entry));
  // Read before FindClose, which could change the last error.
  search->endError = Base().GetLastError();
  Base().FindClose(base);
  std::reverse(search->entries.begin(), search->entries.end());
  *data = search->entries[0];
  // The first entry has just been handed out; there is at least one, as the first find succeeded.
  search->next = 1;
  return search;
}

BOOL ReversedFindNext(HANDLE handle, WIN32_FIND_DATAA* data) {
  auto* search = static_cast<ReversedSearch*>(handle);
  if (search->next >= search->entries.size()) {
    // Gives the caller the end the system's own search gave, on every further call as well.
    Base().SetLastError(search->endError);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL ReversedFindClose(HANDLE handle) {
  delete static_cast<ReversedSearch*>(handle);
  return TRUE;
}

// Text handed back as the Win32 calls do: its length when it fits with its
// null, else the size it needs.
DWORD CopyOut(const std::string& text, DWORD size, char* buffer) {
  // "abc" with size 3 copies nothing and returns 4; with size 4 it returns 3. The result therefore
  // equals the text's length only if the text was copied.
  if (text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// Resolved where the drive lies, then named on the drive again.
DWORD MapGetFullPathName(const char* p, DWORD size, char* buffer, char** filePart) {
  const std::string mapped = Map(p);
  if (mapped == p) return Base().GetFullPathNameA(p, size, buffer, filePart);
  std::string full(mapped.size() + MAX_PATH, '\0');
  const DWORD n = Base().GetFullPathNameA(mapped.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  // A failure or a path too long for the buffer is passed on as the system told it.
  if (n == 0 || n >= full.size()) return n;
  full.resize(n);
  // A path that ".." led out of the folder no longer starts with it and stays as the system gave
  // it.
  if (full.compare(0, g_folder.size(), g_folder) == 0) full = g_drive + full.substr(g_folder.size());
  const DWORD written = CopyOut(full, size, buffer);
  if (filePart && written == full.size()) {
    // A path ending in a separator has no file part, and the caller gets null.
    const std::size_t name = full.find_last_of("\\/") + 1;
    *filePart = name < full.size() ? buffer + name : nullptr;
  }
  return written;
}

// ---- a fixed current folder ----

std::string g_current;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

DWORD FixedGetFullPathName(const char* p, DWORD size, char* buffer, char** filePart) {
  const std::string path = p;
  if (path.empty()) {
    Base().SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // Only the form "C:\" or "C:/" counts as absolute; everything else is put below the fixed
  // folder. The length is tested first so that path[2] exists.
  const bool absolute = path.size() > 2 && path[1] == ':' && IsSeparator(path[2]);
  const std::string joined = absolute ? path : g_current + "\\" + path;
  std::string full;
  // Of several separators in a row the first is kept: "x//y.fil" in "C:\w" gives "C:\w\x/y.fil".
  // "." and ".." are left in the path.
  for (char c : joined)
    if (!IsSeparator(c) || full.empty() || !IsSeparator(full.back())) full += c;
  const DWORD n = CopyOut(full, size, buffer);
  if (filePart && n == full.size()) *filePart = IsSeparator(full.back()) ? nullptr : buffer + full.find_last_of("\\/") + 1;
  return n;
}

DWORD FixedGetCurrentDirectory(DWORD size, char* buffer) { return CopyOut(g_current, size, buffer); }

// ---- attribute sets recorded ----

std::vector<AttributeSetOps::Call>* g_attributeSets = nullptr;

BOOL RecordSetAttributes(const char* p, DWORD a) {
  // Recorded before the call is made, so a set that the system refuses is listed too.
  if (g_attributeSets) g_attributeSets->push_back({"SetFileAttributesA", p, "", a});
  return Base().SetFileAttributesA(p, a);
}
BOOL RecordMove(const char* a, const char* b, DWORD f) {
  // The destination may be null and is then recorded as empty.
  if (g_attributeSets) g_attributeSets->push_back({"MoveFileExA", a, b ? b : "", 0});
  return Base().MoveFileExA(a, b, f);
}

}  // namespace

LooseSearchOps::LooseSearchOps() : table_(Base()) {
  // One replacement is enough: the handle is the system's own, so its FindNextFileA and FindClose
  // still fit.
  table_.FindFirstFileA = LooseFindFirst;
  plat::InstallFileOps(&table_);
}

LooseSearchOps::~LooseSearchOps() { plat::InstallFileOps(nullptr); }

DriveMapOps::DriveMapOps(const std::string& drive, const std::string& folder) : table_(Base()) {
  g_drive = drive;
  g_folder = folder;
  while (!g_folder.empty() && (g_folder.back() == '\\' || g_folder.back() == '/')) g_folder.pop_back();
  table_.MoveFileExA = MapMove;
  table_.DeleteFileA = MapDelete;
  table_.SetFileAttributesA = MapSetAttributes;
  table_.GetFileAttributesExA = MapGetAttributes;
  table_.FindFirstFileA = MapFindFirst;
  table_.CreateDirectoryA = MapCreateDirectory;
  table_.RemoveDirectoryA = MapRemoveDirectory;
  table_.CreateFileA = MapCreateFile;
  table_.GetFullPathNameA = MapGetFullPathName;
  table_.CreateHardLinkA = MapCreateHardLink;
  table_.FlushFolder = MapFlushFolder;
  table_.LockFileExclusive = MapLockFileExclusive;
  table_.GetFolderIdentity = MapGetFolderIdentity;
  table_.OpenFileNoFollow = MapOpenFileNoFollow;
  table_.GetFileMode = MapGetFileMode;
  table_.GetFileChangeTime = MapGetFileChangeTime;
  table_.GetFileLinkCount = MapGetFileLinkCount;
  table_.GetFolderOtherWriters = MapGetFolderOtherWriters;
  table_.OpenFolder = MapOpenFolder;
  plat::InstallFileOps(&table_);
}

DriveMapOps::~DriveMapOps() { plat::InstallFileOps(nullptr); }

ReversedSearchOps::ReversedSearchOps() : table_(Base()) {
  // These three belong together, since the handle is not one the system knows.
  table_.FindFirstFileA = ReversedFindFirst;
  table_.FindNextFileA = ReversedFindNext;
  table_.FindClose = ReversedFindClose;
  plat::InstallFileOps(&table_);
}

ReversedSearchOps::~ReversedSearchOps() { plat::InstallFileOps(nullptr); }

FixedFolderOps::FixedFolderOps(const std::string& folder) : table_(Base()) {
  g_current = folder;
  table_.GetFullPathNameA = FixedGetFullPathName;
  table_.GetCurrentDirectoryA = FixedGetCurrentDirectory;
  plat::InstallFileOps(&table_);
}

FixedFolderOps::~FixedFolderOps() { plat::InstallFileOps(nullptr); }

HiddenSystemOps::HiddenSystemOps() : table_(Base()) {
  // The destructor leaves both maps filled, so each new double starts by emptying them.
  g_hiddenSystem.clear();
  g_attributeHandles.clear();
  table_.GetFileAttributesExA = HsGetAttributes;
  table_.SetFileAttributesA = HsSetAttributes;
  table_.OpenFileNoFollow = HsOpenFileNoFollow;
  table_.SetFileAttributesByHandle = HsSetAttributesByHandle;
  table_.CloseHandle = HsCloseHandle;
  table_.MoveFileExA = HsMove;
  table_.DeleteFileA = HsDelete;
  table_.CreateHardLinkA = HsCreateHardLink;
  plat::InstallFileOps(&table_);
}

HiddenSystemOps::~HiddenSystemOps() { plat::InstallFileOps(nullptr); }

AttributeSetOps::AttributeSetOps() : table_(Base()) {
  // The records go into this object, so the pointer must not outlive it; the destructor clears it
  // once the table is out.
  g_attributeSets = &calls_;
  table_.SetFileAttributesA = RecordSetAttributes;
  table_.MoveFileExA = RecordMove;
  plat::InstallFileOps(&table_);
}

AttributeSetOps::~AttributeSetOps() {
  plat::InstallFileOps(nullptr);
  g_attributeSets = nullptr;
}

// One list for each rename whose destination ends in `name`, with the attributes set on its source
// before it, in order. Sets of 1 and 2 on "t", then a rename of "t" to "db/a.fil", give {{1, 2}}
// for "a.fil". A rename without earlier sets gives an empty list.
std::vector<std::vector<plat::DWORD>> AttributeSetOps::SetsOfFilesRenamedTo(const std::string& name) const {
  std::vector<std::vector<plat::DWORD>> sets;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Call& rename = calls_[i];
    if (rename.operation != "MoveFileExA" || !PathEndsWith(rename.to, name, true)) continue;
    std::vector<plat::DWORD> handed;
    // Only earlier calls count, and the source must be spelled the same in both calls.
    for (std::size_t j = 0; j < i; ++j)
      if (calls_[j].operation == "SetFileAttributesA" && calls_[j].path == rename.path)
        handed.push_back(calls_[j].attributes);
    sets.push_back(handed);
  }
  return sets;
}
