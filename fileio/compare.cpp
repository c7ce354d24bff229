#include "fileio/compare.h"

#include <cstring>

#include "fileio/aligned_buffer.h"
#include "fileio/file_stream.h"

Comparison FilesIdentical(const std::string& pathA, const std::string& pathB) {
  FileError unused;
  return FilesIdentical(pathA, pathB, &unused);
}

Comparison FilesIdentical(const std::string& pathA, const std::string& pathB, FileError* error) {
  InputFile a, b;
  // The error of the first file that failed.
  const auto unreadable = [&]() {
    *error = !a.error().none() ? a.error() : b.error();
    return Comparison::kUnreadable;
  };
  *error = FileError{};
  if (!a.Open(pathA)) return unreadable();
  if (!b.Open(pathB)) return unreadable();
  // Files of different sizes differ: nothing need be read.
  std::uint64_t sizeA = 0, sizeB = 0;
  if (a.SizeBeforeReading(&sizeA) && b.SizeBeforeReading(&sizeB) && sizeA != sizeB) {
    const bool closedA = a.Close();
    const bool closedB = b.Close();
    return closedA && closedB ? Comparison::kDifferent : unreadable();
  }

  // Block by block; a short block from one file and not the other means the
  // lengths differ. Blocks as large as the streams' buffers, on cache-line
  // boundaries, are read straight into place.
  constexpr std::size_t kBlock = 1 << 18;
  // Left uninitialised: a small file touches only the first pages.
  const AlignedBuffer space(2 * kBlock);
  char* const bufA = space.data();
  char* const bufB = bufA + kBlock;
  Comparison result = Comparison::kIdentical;
  for (;;) {
    const std::size_t na = a.ReadSome(bufA, kBlock);
    if (a.failed()) break;
    const std::size_t nb = b.ReadSome(bufB, kBlock);
    if (b.failed()) break;
    if (na != nb || std::memcmp(bufA, bufB, na) != 0) {
      result = Comparison::kDifferent;
      break;
    }
    if (na < kBlock) break;  // both ended
  }
  const bool closedA = a.Close();
  const bool closedB = b.Close();
  if (!closedA || !closedB || a.failed() || b.failed()) return unreadable();
  return result;
}
