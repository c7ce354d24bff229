/*
 * Gathers a folder's regular files into one sorted string, so that a test compares the whole
 * folder at once, whatever order the directory iterator gives.
 */
#include "tests/support/folder_contents.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

std::string FolderContents(const std::string& folder) {
  std::vector<std::string> entries;
  // With the error code, a folder that cannot be opened gives no entries, and so "", instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(NativePath(folder)), ec)) {
    if (!e.is_regular_file()) continue;
    entries.push_back(e.path().filename().string() + "=" + ReadBytes(e.path().string()));
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : " ") + e;
  return out;
}
