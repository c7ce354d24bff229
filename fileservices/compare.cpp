#include "fileservices/compare.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"

int FileExists(const std::string& path) { return Probe(path) == Presence::kFile ? 1 : 0; }

int FilesIdentical(const std::string& pathA, const std::string& pathB) {
  InputFile a, b;
  if (!a.Open(pathA)) return -1;
  if (!b.Open(pathB)) return -1;

  // Block by block; a short block from one file and not the other means the
  // lengths differ. Blocks as large as the streams' buffers, on cache-line
  // boundaries, are read straight into place.
  constexpr std::size_t kBlock = 1 << 18;
  constexpr std::size_t kAlignment = 64;
  // Left uninitialised: a small file touches only the first pages.
  const std::unique_ptr<char[]> space(new char[2 * kBlock + kAlignment]);
  char* const bufA = space.get() + (kAlignment - reinterpret_cast<std::uintptr_t>(space.get()) % kAlignment);
  char* const bufB = bufA + kBlock;
  int result = 1;
  for (;;) {
    const std::size_t na = a.ReadSome(bufA, kBlock);
    if (a.failed()) result = -1;
    const std::size_t nb = result == -1 ? 0 : b.ReadSome(bufB, kBlock);
    if (b.failed()) result = -1;
    if (result == -1) break;
    if (na != nb || std::memcmp(bufA, bufB, na) != 0) {
      result = 0;
      break;
    }
    if (na < kBlock) break;  // both ended
  }
  const bool closedA = a.Close();
  const bool closedB = b.Close();
  if (!closedA || !closedB) return -1;
  return result;
}
