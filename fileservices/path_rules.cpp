/*
 * Splits paths at the last separator, so that FolderPart and NamePart of one path always join back
 * to it.
 */
#include "fileservices/path_rules.h"

std::string FolderPart(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// A lone separator stays, so "\" does not become an empty name.
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

std::string NamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}
