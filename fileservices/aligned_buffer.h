// A block of memory that starts on a cache line, left uninitialised: it is
// only ever filled by reads.
//
// Copies of large blocks (the kernel's into a read buffer, the C library's
// memcpy) run several times slower on some processors when source and
// destination do not sit alike against a cache line, so the streams and the
// comparison read into blocks that start on one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

constexpr std::size_t kCacheLine = 64;

inline bool IsCacheAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kCacheLine == 0; }

class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(std::size_t size) { Allocate(size); }

  // Gives the buffer `size` bytes, dropping what it held.
  void Allocate(std::size_t size) {
    storage_.reset(new char[size + kCacheLine - 1]);
    const auto at = reinterpret_cast<std::uintptr_t>(storage_.get());
    data_ = storage_.get() + (kCacheLine - at % kCacheLine) % kCacheLine;
  }

  char* data() const { return data_; }
  bool allocated() const { return data_ != nullptr; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_ = nullptr;
};
