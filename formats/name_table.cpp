#include "formats/name_table.h"

#include <algorithm>
#include <cstring>

#include "platform/case_fold.h"

namespace {

std::size_t NameLength(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : width;
}

// Eight bytes at once folded as plat::FoldCase folds each: A to Z become a
// to z, every other byte stays (those from 0x80 on too).
std::uint64_t FoldWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = w & ~kHigh;
  const std::uint64_t atLeastA = low7 + kOnes * (0x80 - 'A');    // bit 7: low7 >= 'A'
  const std::uint64_t aboveZ = low7 + kOnes * (0x80 - 'Z' - 1);  // bit 7: low7 > 'Z'
  const std::uint64_t upper = atLeastA & ~aboveZ & ~w & kHigh;   // bit 7: the byte is A to Z
  return w | (upper >> 2);                                       // 0x80 >> 2 is the case bit 0x20
}

// The first `n` bytes of a word in memory kept, the rest cleared, whatever
// the order of the bytes in a word.
std::uint64_t KeepMask(std::size_t n) {
  static const unsigned char kKeep[9][8] = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  std::uint64_t mask;
  std::memcpy(&mask, kKeep[n], sizeof mask);
  return mask;
}

// A hash of the folded name of `length` bytes at the start of a field of
// `width`, eight bytes a step: a word that the field holds whole is read
// at once, its bytes past the name cleared.
std::uint32_t HashFolded(const char* field, std::size_t length, std::size_t width) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (std::size_t i = 0; i < length; i += 8) {
    std::uint64_t word = 0;
    const std::size_t n = std::min<std::size_t>(8, length - i);
    if (i + 8 <= width) {
      std::memcpy(&word, field + i, sizeof word);
      word &= KeepMask(n);
    } else {
      std::memcpy(&word, field + i, n);
    }
    h = (h ^ FoldWord(word)) * 0xFF51AFD7ED558CCDull;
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
  values_.reserve(names);
  pool_.reserve(names * 16);
}

std::size_t NameTable::FilterBit(std::uint32_t hash) const {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(hash) >> filterShift_);
}

std::size_t NameTable::OtherFilterBit(std::uint32_t hash) const {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash * 0x9E3779B1u)) >>
                                  filterShift_);
}

void NameTable::SetFilterBits(std::uint32_t hash) {
  const std::size_t a = FilterBit(hash), b = OtherFilterBit(hash);
  filter_[a / 64] |= std::uint64_t{1} << (a % 64);
  filter_[b / 64] |= std::uint64_t{1} << (b % 64);
}

void NameTable::Rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot());
  const std::size_t mask = slots_.size() - 1;
  // Four filter bits a slot (slots are a power of two, at least 64), at
  // most 2^31 bits (a table that large fits no memory the program has).
  unsigned bits = 2;
  while ((std::size_t{1} << bits) < slots && bits < 29) ++bits;
  filterShift_ = 32 - (bits + 2);
  filter_.assign((std::size_t{1} << (bits + 2)) / 64, 0);
  for (const Slot& slot : old) {
    if (slot.name == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].name != 0) i = (i + 1) & mask;
    slots_[i] = slot;
    SetFilterBits(slot.hash);
  }
}

void NameTable::Add(const char* field, std::size_t width, std::uint64_t values) {
  // At most half full, so that probes stay short.
  if ((size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
  const std::size_t length = NameLength(field, width);
  const std::uint32_t hash = HashFolded(field, length, width);
  Slot& slot = slots_[Find(field, length, hash)];
  if (slot.name != 0) return;
  for (std::size_t i = 0; i < length; ++i) pool_ += plat::FoldCase(field[i]);
  ends_.push_back(pool_.size());
  values_.push_back(values);
  slot.hash = hash;
  slot.name = static_cast<std::uint32_t>(ends_.size());
  SetFilterBits(hash);
}

bool NameTable::Contains(const char* field, std::size_t width) const {
  if (ends_.empty()) return false;
  const std::size_t length = NameLength(field, width);
  const std::uint32_t hash = HashFolded(field, length, width);
  const std::size_t a = FilterBit(hash), b = OtherFilterBit(hash);
  if (!(filter_[a / 64] >> (a % 64) & 1) || !(filter_[b / 64] >> (b % 64) & 1)) return false;
  return slots_[Find(field, length, hash)].name != 0;
}

const std::uint64_t* NameTable::ValuesOf(const char* field, std::size_t width) const {
  if (ends_.empty()) return nullptr;
  const std::size_t length = NameLength(field, width);
  const Slot& slot = slots_[Find(field, length, HashFolded(field, length, width))];
  return slot.name != 0 ? &values_[slot.name - 1] : nullptr;
}
