/*
 * Computes XXH3 hashes, 128 bits for content and 64 bits for checks, in one call or over pieces,
 * and turns the 128-bit ones to and from hex text. Each hasher owns an xxHash state behind a void
 * pointer; a failed reset or update frees it and leaves null. From then on Add does nothing and
 * the closing call returns false, so a caller need test only that last result.
 */
#include "fileio/content_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

ContentHash FromXxh(const XXH128_hash_t& h) { return ContentHash{h.high64, h.low64}; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void PutHex(std::uint64_t value, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  // The highest four bits go first and leading zeros are kept, so a value gives 16 digits: 0x1F
  // becomes fourteen zeros and then "1f".
  for (int shift = 60; shift >= 0; shift -= 4) *out += kDigits[(value >> shift) & 0xF];
}

// Reads 16 characters from `at` without checking the length, so the caller must have done so;
// `value` is written only when all are hex digits.
bool ReadHex(const std::string& text, std::size_t at, std::uint64_t* value) {
  std::uint64_t v = 0;
  for (std::size_t i = at; i < at + 16; ++i) {
    const int d = HexValue(text[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  *value = v;
  return true;
}

}  // namespace

std::string HashText(const ContentHash& hash) {
  std::string text;
  text.reserve(32);
  PutHex(hash.high, &text);
  PutHex(hash.low, &text);
  return text;
}

bool ParseHashText(const std::string& text, ContentHash* hash) {
  ContentHash read;
  // The length is tested first because ReadHex relies on it. Both halves go into a local, so a bad
  // digit in the second leaves `hash` as it was.
  if (text.size() != 32 || !ReadHex(text, 0, &read.high) || !ReadHex(text, 16, &read.low)) return false;
  *hash = read;
  return true;
}

ContentHash HashBytes(const void* data, std::size_t size) { return FromXxh(XXH3_128bits(data, size)); }

ContentHasher::ContentHasher() : state_(XXH3_createState()) {
  if (state_ && XXH3_128bits_reset(static_cast<XXH3_state_t*>(state_)) != XXH_OK) {
    XXH3_freeState(static_cast<XXH3_state_t*>(state_));
    state_ = nullptr;
  }
}

ContentHasher::~ContentHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void ContentHasher::Add(const void* data, std::size_t size) {
  if (state_ && XXH3_128bits_update(static_cast<XXH3_state_t*>(state_), data, size) != XXH_OK) {
    XXH3_freeState(static_cast<XXH3_state_t*>(state_));
    state_ = nullptr;
  }
}

bool ContentHasher::Finish(ContentHash* hash) const {
  if (!state_) return false;
  *hash = FromXxh(XXH3_128bits_digest(static_cast<const XXH3_state_t*>(state_)));
  return true;
}

std::uint64_t CheckBytes(const void* data, std::size_t size) { return XXH3_64bits(data, size); }

CheckHasher::CheckHasher() : state_(XXH3_createState()) {
  if (state_ && XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_)) != XXH_OK) {
    XXH3_freeState(static_cast<XXH3_state_t*>(state_));
    state_ = nullptr;
  }
}

CheckHasher::~CheckHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }

void CheckHasher::Add(const void* data, std::size_t size) {
  if (state_ && XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), data, size) != XXH_OK) {
    XXH3_freeState(static_cast<XXH3_state_t*>(state_));
    state_ = nullptr;
  }
}

// Taking the digest does not change the state, so bytes may still be added afterwards and a later
// check covers them as well.
bool CheckHasher::Check(std::uint64_t* check) const {
  if (!state_) return false;
  *check = XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
  return true;
}
