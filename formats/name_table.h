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
  std::size_t size() const { return ends_.size(); }

 private:
  // Open addressing over one pool of folded names. A slot is eight bytes,
  // so that the table of a shipped file's names stays small enough for the
  // processor's caches (every user's record is looked up in it) and costs
  // few fresh pages; a name's bytes are compared only when 32 bits of its
  // hash match.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t name = 0;  // the name's number + 1; 0 for an empty slot
  };

  // The slot holding the name, or the empty slot where it would go.
  std::size_t Find(const char* name, std::size_t length, std::uint32_t hash) const;
  void Rehash(std::size_t slots);
  // The two bits of the filter that a hash sets.
  std::size_t FilterBit(std::uint32_t hash) const;
  std::size_t OtherFilterBit(std::uint32_t hash) const;
  void SetFilterBits(std::uint32_t hash);

  std::string pool_;               // the folded names, back to back
  std::vector<std::size_t> ends_;  // where each name ends in pool_
  std::vector<std::uint64_t> values_;  // each name's check of its values
  std::vector<Slot> slots_;
  // Two bits for each name added, four bits a slot: most names looked up
  // are not in the table (a user's own records), and the filter, small
  // enough to stay in the processor's first cache, turns nearly all of
  // them away without a look at the slots.
  std::vector<std::uint64_t> filter_;
  unsigned filterShift_ = 32;  // 32 less the filter's bits as a power of two
};
