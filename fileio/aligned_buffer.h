// A block of memory that starts on a cache line, left uninitialised: it is
// only ever filled by reads.
//
// Copies of large blocks (the kernel's into a read buffer, the C library's
// memcpy) run several times slower on some processors when source and
// destination do not sit alike against a cache line, so the streams and the
// comparison read into blocks that start on one.
//
// A block given back is kept for the next buffer of its size (a few per
// thread): a run opens file after file, and memory the process has touched
// once costs no page fault, where every fresh block of a quarter megabyte
// costs sixty-four.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kCacheLine = 64;

inline bool IsCacheAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kCacheLine == 0; }

class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  explicit AlignedBuffer(std::size_t size) { Allocate(size); }
  ~AlignedBuffer() { Release(); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  // Gives the buffer `size` bytes, dropping what it held.
  void Allocate(std::size_t size) {
    Release();
    storage_ = Take(size + kCacheLine - 1);
    size_ = size + kCacheLine - 1;
    const auto at = reinterpret_cast<std::uintptr_t>(storage_);
    data_ = storage_ + (kCacheLine - at % kCacheLine) % kCacheLine;
  }

  char* data() const { return data_; }
  bool allocated() const { return data_ != nullptr; }

 private:
  // The blocks kept for reuse on this thread.
  struct Kept {
    static constexpr int kBlocks = 4;
    char* block[kBlocks] = {};
    std::size_t size[kBlocks] = {};
    ~Kept() {
      for (char* b : block) delete[] b;
    }
  };
  static Kept& KeptBlocks() {
    thread_local Kept kept;
    return kept;
  }

  static char* Take(std::size_t size) {
    Kept& kept = KeptBlocks();
    for (int i = 0; i < Kept::kBlocks; ++i) {
      if (kept.block[i] && kept.size[i] == size) {
        char* b = kept.block[i];
        kept.block[i] = nullptr;
        return b;
      }
    }
    return new char[size];
  }

  void Release() {
    if (!storage_) return;
    Kept& kept = KeptBlocks();
    int free = -1;
    for (int i = 0; i < Kept::kBlocks && free < 0; ++i)
      if (!kept.block[i]) free = i;
    if (free >= 0) {
      kept.block[free] = storage_;
      kept.size[free] = size_;
    } else {
      delete[] storage_;
    }
    storage_ = data_ = nullptr;
  }

  char* storage_ = nullptr;
  std::size_t size_ = 0;
  char* data_ = nullptr;
};
