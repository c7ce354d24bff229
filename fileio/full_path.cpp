#include "fileio/full_path.h"

#include <vector>

#include "platform/fileapi.h"

namespace {

// Calls `get` with a buffer, growing it to the size the call asks for. The
// current folder may change between two calls; a few tries settle it.
template <typename Get>
bool Fetch(Get get, std::string* text) {
  std::vector<char> buffer(plat::MAX_PATH + 1);
  for (int tries = 0; tries < 4; ++tries) {
    const plat::DWORD n = get(static_cast<plat::DWORD>(buffer.size()), buffer.data());
    if (n == 0) return false;
    if (n < buffer.size()) {
      text->assign(buffer.data(), n);
      return true;
    }
    buffer.resize(n);
  }
  return false;
}

}  // namespace

std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  std::string full;
  const bool resolved = Fetch(
      [&](plat::DWORD size, char* buffer) { return plat::GetFullPathNameA(path.c_str(), size, buffer, nullptr); },
      &full);
  return resolved ? full : path;
}

std::string CurrentFolderPath() {
  std::string folder;
  return Fetch([](plat::DWORD size, char* buffer) { return plat::GetCurrentDirectoryA(size, buffer); }, &folder)
             ? folder
             : std::string();
}
