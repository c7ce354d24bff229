#include "tests/support/paths.h"

#include <algorithm>

std::string NativePath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#else
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

std::string GenericPath(const std::string& path, bool foldCase) {
  std::string out;
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    if (foldCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

std::string RelativePath(const std::string& path, const std::string& folder) {
  const std::string generic = GenericPath(path, true), base = GenericPath(folder, true);
  std::string relative = generic.compare(0, base.size(), base) == 0 ? generic.substr(base.size()) : generic;
  if (relative.size() > 1 && relative.back() == '/') relative.pop_back();
  return relative;
}

bool PathEndsWith(const std::string& path, const std::string& tail, bool foldCase) {
  const std::string p = GenericPath(path, foldCase), t = GenericPath(tail, foldCase);
  if (t.empty()) return true;
  if (p.size() < t.size() || p.compare(p.size() - t.size(), t.size(), t) != 0) return false;
  return p.size() == t.size() || t.front() == '/' || p[p.size() - t.size() - 1] == '/';
}
