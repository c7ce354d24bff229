/*
 * Puts a changed copy of the current file function table in its place, so that file calls have
 * their paths checked before they reach the earlier table. The replacements are plain functions
 * with no object of their own, so they find the guard through one global pointer and may run only
 * while a guard is installed. A path is brought to one comparable form, tested against the allowed
 * folder and, for a write, recorded; the call then goes on or fails with access denied.
 */
#include "fuzz/write_guard.h"

#include <vector>

#include "tests/support/paths.h"

namespace {

WriteGuard* g_guard = nullptr;

plat::BOOL Refuse() {
  g_guard->base().SetLastError(plat::ERROR_ACCESS_DENIED);
  return plat::FALSE;
}

plat::BOOL GuardedMove(const char* existing, const char* newName, plat::DWORD flags) {
  // Both names are checked before either answer is used, so that a move with two refused ends
  // records both.
  const bool from = g_guard->Write("MoveFileExA", existing);
  const bool to = g_guard->Write("MoveFileExA", newName);
  if (!from || !to) return Refuse();
  return g_guard->base().MoveFileExA(existing, newName, flags);
}

plat::BOOL GuardedDelete(const char* path) {
  if (!g_guard->Write("DeleteFileA", path)) return Refuse();
  return g_guard->base().DeleteFileA(path);
}

plat::BOOL GuardedSetAttributes(const char* path, plat::DWORD attributes) {
  if (!g_guard->Write("SetFileAttributesA", path)) return Refuse();
  return g_guard->base().SetFileAttributesA(path, attributes);
}

plat::BOOL GuardedCreateDirectory(const char* path, void* security) {
  if (!g_guard->Write("CreateDirectoryA", path)) return Refuse();
  return g_guard->base().CreateDirectoryA(path, security);
}

plat::BOOL GuardedRemoveDirectory(const char* path) {
  if (!g_guard->Write("RemoveDirectoryA", path)) return Refuse();
  return g_guard->base().RemoveDirectoryA(path);
}

plat::HANDLE GuardedCreateFile(const char* path, plat::DWORD access, plat::DWORD disposition) {
  // A disposition other than OPEN_EXISTING may create or empty the file even when only read access
  // is asked, so it counts as a write.
  const bool writes = (access & plat::GENERIC_WRITE) != 0 || disposition != plat::OPEN_EXISTING;
  if (writes ? !g_guard->Write("CreateFileA", path) : !g_guard->Allowed(path)) {
    // Called for the error code alone: a handle function reports failure by INVALID_HANDLE_VALUE,
    // not FALSE.
    Refuse();
    return plat::INVALID_HANDLE_VALUE;
  }
  return g_guard->base().CreateFileA(path, access, disposition);
}

plat::BOOL GuardedLink(const char* newName, const char* existing) {
  const bool to = g_guard->Write("CreateHardLinkA", newName);
  const bool from = g_guard->Write("CreateHardLinkA", existing);
  if (!to || !from) return Refuse();
  return g_guard->base().CreateHardLinkA(newName, existing);
}

plat::HANDLE GuardedLock(const char* path) {
  if (!g_guard->Write("LockFileExclusive", path)) {
    Refuse();
    return plat::INVALID_HANDLE_VALUE;
  }
  return g_guard->base().LockFileExclusive(path);
}

// An open for setting a file's attributes, time and permission bits
// changes the file through its handle: a write.
plat::HANDLE GuardedOpenNoFollow(const char* path) {
  if (!g_guard->Write("OpenFileNoFollow", path)) {
    Refuse();
    return plat::INVALID_HANDLE_VALUE;
  }
  return g_guard->base().OpenFileNoFollow(path);
}

// The code under test waits and tries again after a refusal, as after a
// sharing violation: the waits are not made, so that an input runs fast.
void NoSleep(plat::DWORD) {}

}  // namespace

WriteGuard::WriteGuard(const std::string& allowed) : base_(plat::CurrentFileOps()), previous_(g_guard) {
  table_ = base_;
  allowed_ = Key(allowed.c_str());
  // The closing separator keeps a sibling out: without it "c:/work" would also match "c:/work2/a".
  if (allowed_.empty() || allowed_.back() != '/') allowed_ += '/';
  table_.MoveFileExA = GuardedMove;
  table_.DeleteFileA = GuardedDelete;
  table_.SetFileAttributesA = GuardedSetAttributes;
  table_.CreateDirectoryA = GuardedCreateDirectory;
  table_.RemoveDirectoryA = GuardedRemoveDirectory;
  table_.CreateFileA = GuardedCreateFile;
  table_.CreateHardLinkA = GuardedLink;
  table_.LockFileExclusive = GuardedLock;
  table_.OpenFileNoFollow = GuardedOpenNoFollow;
  table_.Sleep = NoSleep;
  // Set before the table is installed, since the replacements use it without a null test.
  g_guard = this;
  plat::InstallFileOps(&table_);
}

WriteGuard::~WriteGuard() {
  g_guard = previous_;
  plat::InstallFileOps(&base_ == &plat::SystemFileOps() ? nullptr : &base_);
}

std::string WriteGuard::Key(const char* given) const {
  // A file named through a held folder lies where that folder is.
  const std::string through = ThroughHeldFolder(given);
  const char* path = through.c_str();
  std::vector<char> buffer(4096);
  // The call gives 0 on failure and the size needed when the buffer is too small, so only a length
  // from 1 to 4095 means the buffer holds the path.
  const plat::DWORD length =
      base_.GetFullPathNameA(path, static_cast<plat::DWORD>(buffer.size()), buffer.data(), nullptr);
  // A path that cannot be resolved is kept as given: it then lies nowhere
  // allowed.
  std::string key = length > 0 && length < buffer.size() ? std::string(buffer.data(), length) : std::string("?") + path;
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A run of separators is one.
  std::string single;
  // With the loop above, "C:\Work\\A" becomes "c:/work//a" and here "c:/work/a".
  for (char c : key) {
    if (c == '/' && !single.empty() && single.back() == '/') continue;
    single += c;
  }
  return single;
}

bool WriteGuard::Allowed(const char* path) const {
  if (path == nullptr) return false;
  const std::string key = Key(path);
  // The second test admits the folder itself, named without its closing separator: "c:/work" is
  // shorter than "c:/work/" and fails the prefix test.
  return key.compare(0, allowed_.size(), allowed_) == 0 || key + "/" == allowed_;
}

bool WriteGuard::Write(const char* operation, const char* path) {
  const bool allowed = Allowed(path);
  Refusal write{operation, path ? Key(path) : std::string("(null)")};
  writes_.push_back(write);
  if (!allowed) refused_.push_back(write);
  return allowed;
}
