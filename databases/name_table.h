// The names of a shipped file's records, for the merges' lookups.
//
// A record's name is the bytes of its name field before the first NUL (all
// of them when there is none); names compare without regard to the case of
// the letters A to Z, every other byte by value. Lookups take constant time,
// so a merge is linear in the user's records; memory grows with the shipped
// names only.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

class NameTable {
 public:
  // Adds the name held in a field of `width` bytes.
  void Add(const char* field, std::size_t width);
  // True when a name equal to the one in `field` was added.
  bool Contains(const char* field, std::size_t width) const;
  std::size_t size() const { return names_.size(); }

  // The name in a field, case folded: the table's key.
  static std::string Key(const char* field, std::size_t width);

 private:
  std::unordered_set<std::string> names_;
};
