// Letter case as the product compares it: record names, settings keys and
// file names all match without regard to the case of the letters A to Z;
// every other byte compares by value. Pure logic, no system call.
#pragma once

#include <algorithm>
#include <string>

namespace plat {

// Folds A to Z to a to z; every other byte stays.
inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the two bytes are equal once folded.
inline bool SameFolded(char a, char b) { return FoldCase(a) == FoldCase(b); }

// A name with A to Z folded: two names that the file system takes for one
// fold to the same.
inline std::string FoldCase(std::string name) {
  for (char& c : name) c = FoldCase(c);
  return name;
}

// True when the two names are equal once folded: the file system takes
// them for one.
inline bool SameFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return SameFolded(x, y); });
}

}  // namespace plat
