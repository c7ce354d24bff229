// The names of a shipped file's records, for the merges' lookups.
//
// A record's name is the bytes of its name field before the first NUL (all
// of them when there is none); names compare without regard to the case of
// the letters A to Z, every other byte by value. Each name may carry a
// 64-bit check of its record's values, so that a merge tells a user's record
// that only shares a shipped name from one that holds other values.
// Lookups take constant time
// and allocate nothing, so a merge is linear in the user's records; memory
// grows with the shipped names only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NameTable {
 public:
  // Makes room for `names` names at once, so that a table filled from a
  // file whose count is known grows no more than once (each growth takes
  // fresh memory, which costs a page fault a page).
  void Reserve(std::size_t names);
  // Adds the name held in a field of `width` bytes, with the check of its
  // record's values. A name added before keeps its first check.
  void Add(const char* field, std::size_t width, std::uint64_t values = 0);
  // True when a name equal to the one in `field` was added.
  bool Contains(const char* field, std::size_t width) const;
  // The check of the values added with the name in `field`; null when no
  // such name was added.
  const std::uint64_t* ValuesOf(const char* field, std::size_t width) const;
  // The number of different names added.
  std::size_t size() const { return count_; }

 private:
  // Open addressing over one pool of folded names: one probe is usually one
  // cache line, where a node-based set costs a miss or two per lookup.
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    std::uint64_t values = 0;
    std::uint32_t length = 0;
    bool used = false;
  };

  // The slot holding the name, or the empty slot where it would go.
  std::size_t Find(const char* name, std::size_t length, std::uint64_t hash) const;
  void Grow();
  void Rehash(std::size_t slots);

  std::string pool_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};
