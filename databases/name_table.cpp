#include "databases/name_table.h"

#include <algorithm>
#include <cstring>

#include "platform/case_fold.h"

namespace {

std::size_t NameLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

// Eight bytes at once folded as plat::FoldCase folds each: A to Z become a
// to z, every other byte stays (bytes from 0x80 on too).
std::uint64_t FoldWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = w & ~kHigh;
  const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');      // bit 7: low7 >= 'A'
  const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);    // bit 7: low7 > 'Z'
  const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHigh;     // bit 7: the byte is A to Z
  return w | (upper >> 2);                                         // 0x80 >> 2 is the case bit 0x20
}

// A hash of the folded name, eight bytes a step.
std::uint32_t HashFolded(const char* name, std::size_t length) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (std::size_t i = 0; i < length; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, name + i, std::min<std::size_t>(8, length - i));
    h = (h ^ FoldWord(w)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// `folded` is a name as the table keeps it; `name` is compared folded.
bool EqualFolded(const char* folded, const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (folded[i] != plat::FoldCase(name[i])) return false;
  return true;
}

}  // namespace

std::size_t NameTable::Find(const char* name, std::size_t length, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.name == 0) return i;
    if (slot.hash != hash) continue;
    const std::size_t n = slot.name - 1;
    const std::size_t start = n == 0 ? 0 : ends_[n - 1];
    if (ends_[n] - start == length && EqualFolded(pool_.data() + start, name, length)) return i;
  }
}

void NameTable::Reserve(std::size_t names) {
  // At most half full, as Add keeps it.
  std::size_t slots = slots_.empty() ? 64 : slots_.size();
  while (slots < names * 2) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
  ends_.reserve(names);
  pool_.reserve(names * 16);
}

void NameTable::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.name == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].name != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void NameTable::Add(const char* field, std::size_t width) {
  // At most half full, so that probes stay short.
  if ((size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
  const std::size_t length = NameLength(field, width);
  const std::uint32_t hash = HashFolded(field, length);
  Slot& slot = slots_[Find(field, length, hash)];
  if (slot.name != 0) return;
  for (std::size_t i = 0; i < length; ++i) pool_ += plat::FoldCase(field[i]);
  ends_.push_back(pool_.size());
  slot.hash = hash;
  slot.name = static_cast<std::uint32_t>(ends_.size());
}

bool NameTable::Contains(const char* field, std::size_t width) const {
  if (ends_.empty()) return false;
  const std::size_t length = NameLength(field, width);
  return slots_[Find(field, length, HashFolded(field, length))].name != 0;
}
