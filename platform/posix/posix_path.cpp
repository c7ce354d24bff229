#include "platform/posix/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/wildcard.h"

namespace plat::posix {

SplitPath Split(const char* path) {
  SplitPath out;
  const std::string p = path ? path : "";
  out.absolute = !p.empty() && (p[0] == '/' || p[0] == '\\');
  std::string part;
  for (char c : p) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) out.parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) out.parts.push_back(part);
  return out;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

static bool EqualFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool FindInFolder(const std::string& dir, const std::string& name, std::string* found) {
  struct stat st;
  const std::string exact = Join(dir, name);
  if (lstat(exact.c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  if (name == "." || name == "..") return false;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  // Of several names that differ only in case, take the smallest, so that the
  // choice does not depend on the order of the folder.
  bool any = false;
  while (dirent* e = readdir(d)) {
    const std::string candidate = e->d_name;
    if (EqualFolded(candidate, name) && (!any || candidate < *found)) {
      *found = candidate;
      any = true;
    }
  }
  closedir(d);
  return any;
}

Resolved Resolve(const char* path) {
  Resolved r;
  const SplitPath split = Split(path);
  if (split.parts.empty()) {
    if (split.absolute) {
      r.path = "/";
      r.name = "/";
      return r;
    }
    r.error = ERROR_PATH_NOT_FOUND;
    return r;
  }
  // Most paths name what is on the disk letter for letter. The walk below
  // takes each component's exact name first, so when the whole path is
  // there as given, one lstat stands for it: the system went through every
  // folder on the way (a folder, or a link to one, as the walk's stat asks).
  // When only the last component is not, the walk starts at its folder.
  std::string cur = split.absolute ? "/" : "";
  for (std::size_t i = 0; i + 1 < split.parts.size(); ++i) cur = Join(cur, split.parts[i]);
  const std::string exact = Join(cur, split.parts.back());
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) {
    r.path = exact;
    r.name = split.parts.back();
    return r;
  }
  std::size_t first = split.parts.size() - 1;
  if (first == 0 || stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    first = 0;
    cur = split.absolute ? "/" : "";
  }
  for (std::size_t i = first; i < split.parts.size(); ++i) {
    const std::string& want = split.parts[i];
    const bool last = i + 1 == split.parts.size();
    std::string name;
    if (!FindInFolder(cur, want, &name)) {
      r.path = Join(cur, want);
      r.name = want;
      r.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
      // A missing last component counts only when its folder is a folder.
      if (last && !cur.empty()) {
        if (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) r.error = ERROR_PATH_NOT_FOUND;
      }
      return r;
    }
    cur = Join(cur, name);
    r.name = name;
    if (!last) {
      if (stat(cur.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        r.path = cur;
        r.error = ERROR_PATH_NOT_FOUND;
        return r;
      }
    }
  }
  r.path = cur;
  return r;
}

}  // namespace plat::posix
