/*
 * Takes paths apart and compares them purely as text, without asking the system whether anything
 * exists.
 */
#include "fileio/path_rules.h"

#include "platform/case_fold.h"

std::string FolderPart(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// A path that ends in a separator has an empty name.
std::string NamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string PathKey(const std::string& path) {
  std::string key;
  for (char c : path) {
    const char d = c == '\\' ? '/' : plat::FoldCase(c);
    // Skips a separator that follows another: `\\1\/2\` becomes "/1/2/", and the loop below trims
    // it to "/1/2".
    if (d == '/' && !key.empty() && key.back() == '/') continue;
    key += d;
  }
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}
