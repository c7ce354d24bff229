#include "tests/support/folder_contents.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

std::string FolderContents(const std::string& folder) {
  std::string native = folder;
#ifdef _WIN32
  std::replace(native.begin(), native.end(), '/', '\\');
#else
  std::replace(native.begin(), native.end(), '\\', '/');
#endif
  std::vector<std::string> entries;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(native), ec)) {
    if (!e.is_regular_file()) continue;
    entries.push_back(e.path().filename().string() + "=" + ReadBytes(e.path().string()));
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : " ") + e;
  return out;
}
