/*
 * Settles the many spellings of one path so that two names of a file compare equal. The relative
 * key and the tail test both put their arguments through GenericPath first and then compare plain
 * text; ThroughHeldFolder alone asks the system, by reading a link, and only off Windows.
 */
#include "tests/support/paths.h"

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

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
    // Tests what was already written, so a mixed run such as "a\/b" gives "a/b", and a leading
    // "\\" also shrinks to one '/'.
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

std::string ThroughHeldFolder(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  const std::string prefix = "/proc/self/fd/";
  if (path.compare(0, prefix.size(), prefix) != 0) return path;
  // This is npos when the path is the bare descriptor, and then nothing is appended to the link's
  // target below.
  const std::size_t end = path.find_first_not_of("0123456789", prefix.size());
  if (end == prefix.size()) return path;
  const std::string descriptor = path.substr(0, end);
  char target[4096];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  const ssize_t n = readlink(descriptor.c_str(), target, sizeof target - 1);
  if (n <= 0) return path;
  return std::string(target, static_cast<std::size_t>(n)) + (end == std::string::npos ? "" : path.substr(end));
#endif
}

std::string SourceTreePath(const std::string& relative) { return std::string(KELM_SOURCE_DIR) + "/" + relative; }
