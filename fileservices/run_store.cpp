/*
 * Names and lists what runs keep on disk, and lets one holder at a time work in the runs folder.
 * RunLock holds the lock as an open exclusive handle: Acquire stores it, and Release or the
 * destructor closes it. A null handle means the lock is not held.
 */
#include "fileservices/run_store.h"

#include <cstdio>

#include "fileservices/file_ops.h"
#include "fileservices/folder_search.h"
#include "fileservices/run_folder.h"
#include "platform/fileapi.h"

namespace {

// How long a held lock is waited for: ten tries, 200 ms apart.
constexpr int kLockTries = 10;
constexpr plat::DWORD kLockPauseMs = 200;

}  // namespace

std::string RunsDir(const std::string& programDir) { return programDir + kRunFoldersName + "\\"; }

std::string PreRunCopyName(std::uint64_t number) {
  // Six digits at least: 7 gives "000007", while 1234567 keeps all seven.
  char text[32];
  std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(number));
  return text;
}

std::vector<std::string> ListRunFolders(const std::string& runsDir) {
  std::vector<std::string> names;
  FolderSearch search(runsDir + "*", "*");
  while (search.Next())
    if (search.isFolder()) names.push_back(search.name());
  // FoldersToRetire with nothing kept: every run folder, highest first.
  return FoldersToRetire(names, 0);
}

RunLock::~RunLock() { Release(); }

bool RunLock::Acquire(const std::string& runsDir, FileError* error) {
  FileError unused;
  FileError& why = error ? *error : unused;
  why = FileError{};
  if (handle_) return true;
  // Drops the last character unchecked, so runsDir must end in a separator, as RunsDir makes it.
  const std::string folder = runsDir.substr(0, runsDir.size() - 1);
  if (Probe(folder) == Presence::kMissing) {
    const FileStatus made = CreateFolder(folder);
    // Another process can create the folder after the probe; that counts as success.
    if (!made && !made.alreadyThere()) {
      why = made.error;
      return false;
    }
  }
  const std::string path = runsDir + kLockName;
  for (int attempt = 1;; ++attempt) {
    const plat::HANDLE h = plat::LockFileExclusive(path.c_str());
    if (h != plat::INVALID_HANDLE_VALUE) {
      handle_ = h;
      return true;
    }
    why = ErrorFromCode(plat::GetLastError());
    // Only a held lock is worth waiting for. Ten tries make nine pauses, 1.8 seconds at most.
    if (!why.is(ErrorKind::kLocked) || attempt == kLockTries) return false;
    plat::Sleep(kLockPauseMs);
  }
}

void RunLock::Release() {
  if (!handle_) return;
  plat::CloseHandle(handle_);
  // Cleared so that a second Release, or the destructor, does not close the handle twice.
  handle_ = nullptr;
}
