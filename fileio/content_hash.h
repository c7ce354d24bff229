// Content hashes: XXH3, 128 bits, of a file's bytes, to tell later whether a
// file is still the one a run left. Not a defence against a chosen
// collision; a check that a file is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fileio/file_error.h"

struct ContentHash {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  bool operator==(const ContentHash& other) const { return high == other.high && low == other.low; }
  bool operator!=(const ContentHash& other) const { return !(*this == other); }
};

// The hash as 32 lower-case hex digits, the high half first (as xxhsum -H2
// writes it).
std::string HashText(const ContentHash& hash);
// Reads 32 hex digits (either case); false for anything else.
bool ParseHashText(const std::string& text, ContentHash* hash);

ContentHash HashBytes(const void* data, std::size_t size);
inline ContentHash HashBytes(const std::string& bytes) { return HashBytes(bytes.data(), bytes.size()); }

// The hash of a file's content is read by HashFile (file_stream.h).

// The hash of bytes given in pieces, as they pass (a copy hashes what it
// writes instead of reading the file again).
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;

  void Add(const void* data, std::size_t size);
  // False when the hash could not be made (no memory for its state).
  bool Finish(ContentHash* hash) const;

 private:
  void* state_;
};

// A 64-bit check of a few bytes (XXH3-64), for the journal's lines.
std::uint64_t CheckBytes(const void* data, std::size_t size);

// CheckBytes of bytes given in pieces, as they pass.
class CheckHasher {
 public:
  CheckHasher();
  ~CheckHasher();
  CheckHasher(const CheckHasher&) = delete;
  CheckHasher& operator=(const CheckHasher&) = delete;

  void Add(const void* data, std::size_t size);
  // The check of the bytes so far. False when it could not be made (no
  // memory for its state).
  bool Check(std::uint64_t* check) const;

 private:
  void* state_;
};
