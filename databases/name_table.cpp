/*
 * Keeps distinct case-folded names in an open-addressed hash table whose slots refer to one shared
 * character pool. Adding and looking up both cut the field at its first NUL, hash the folded bytes
 * and probe onward to a match or an empty slot. Room is made before each insertion, so an empty
 * slot remains to end every probe.
 */
#include "databases/name_table.h"

#include <cstring>

#include "platform/case_fold.h"

namespace {

std::size_t NameLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

// FNV-1a over the folded name.
std::uint64_t HashFolded(const char* name, std::size_t length) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(plat::FoldCase(name[i]));
    h *= 1099511628211ull;
  }
  return h;
}

// `folded` is a name as the table keeps it; `name` is compared folded.
bool EqualFolded(const char* folded, const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (folded[i] != plat::FoldCase(name[i])) return false;
  return true;
}

}  // namespace

std::size_t NameTable::Find(const char* name, std::size_t length, std::uint64_t hash) const {
  // Slot counts are 64 doubled, so the mask stands for a modulo: with 64 slots, hash 130 starts at
  // slot 2.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.used) return i;
    if (slot.hash == hash && slot.length == length && EqualFolded(pool_.data() + slot.offset, name, length))
      return i;
  }
}

void NameTable::Reserve(std::size_t names) {
  // At most half full, as Add keeps it.
  std::size_t slots = slots_.empty() ? 64 : slots_.size();
  while (slots < names * 2) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

void NameTable::Grow() { Rehash(slots_.empty() ? 64 : slots_.size() * 2); }

void NameTable::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    // Slots hold pool offsets, so they move unchanged; the names are already distinct and need no
    // comparison.
    slots_[i] = slot;
  }
}

// Growth must come before Find, as a rehash would invalidate the slot reference. With 64 slots,
// the 33rd name doubles them.
void NameTable::Add(const char* field, std::size_t width, std::uint64_t values) {
  // At most half full, so that probes stay short.
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t length = NameLength(field, width);
  const std::uint64_t hash = HashFolded(field, length);
  Slot& slot = slots_[Find(field, length, hash)];
  if (slot.used) return;
  slot.used = true;
  slot.hash = hash;
  slot.offset = pool_.size();
  slot.length = static_cast<std::uint32_t>(length);
  slot.values = values;
  for (std::size_t i = 0; i < length; ++i) pool_ += plat::FoldCase(field[i]);
  ++count_;
}

bool NameTable::Contains(const char* field, std::size_t width) const {
  // A table never filled may have no slots, and Find would index outside the vector.
  if (count_ == 0) return false;
  const std::size_t length = NameLength(field, width);
  return slots_[Find(field, length, HashFolded(field, length))].used;
}

const std::uint64_t* NameTable::ValuesOf(const char* field, std::size_t width) const {
  if (count_ == 0) return nullptr;
  const std::size_t length = NameLength(field, width);
  const Slot& slot = slots_[Find(field, length, HashFolded(field, length))];
  // The pointer leads into slots_, so a later rehash by Add or Reserve invalidates it.
  return slot.used ? &slot.values : nullptr;
}
