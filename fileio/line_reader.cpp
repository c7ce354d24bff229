/*
 * Reads a file in chunks and hands its lines to a visitor, holding only the chunk and the line
 * being built. SplitInto does the cutting for both files and strings; its callers hand over what
 * is left after the last line feed.
 */
#include "fileio/line_reader.h"

#include <cstring>

#include "fileio/file_ops.h"
#include "fileio/file_stream.h"
#include "fileio/retry.h"
#include "platform/fileapi.h"

namespace {

// Hands over the whole lines of `size` bytes at `data`; the rest, a line
// not yet ended, stays in `line`.
void SplitInto(const char* data, std::size_t size, std::string* line, const LineVisitor& visit) {
  while (size > 0) {
    const void* found = std::memchr(data, '\n', size);
    if (!found) {
      line->append(data, size);
      return;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    // The line may have begun in an earlier chunk: "ab" then "c\nd" visits "abc" and keeps "d".
    line->append(data, length);
    // The visitor gets a reference to a string that is cleared next, so it must copy what it wants
    // to keep.
    visit(*line, true);
    line->clear();
    data += length + 1;
    size -= length + 1;
  }
}

}  // namespace

LinesRead ReadOwnFileLines(const std::string& path, std::uint64_t limit, const LineVisitor& visit,
                           FileError* error) {
  FileError unused;
  FileError& why = error ? *error : unused;
  why = FileError{};
  if (IsLinkAt(path)) {
    why = ErrorFromCode(plat::ERROR_STOPPED_ON_SYMLINK);
    return LinesRead::kFailed;
  }
  InputFile in;
  const FileError opened = RetryTransient(path, [&] { return in.Open(path); });
  if (!opened.none()) {
    why = opened;
    return opened.notThere() ? LinesRead::kMissing : LinesRead::kFailed;
  }
  std::uint64_t size = 0;
  if (in.SizeBeforeReading(&size) && size > limit) return LinesRead::kTooLarge;
  std::string line;
  std::uint64_t total = 0;
  char chunk[1 << 16];
  for (;;) {
    const std::size_t n = in.ReadSome(chunk, sizeof chunk);
    if (n == 0) break;
    total += n;
    // Counted again because the file may have grown since its size was asked, or the size was not
    // told.
    if (total > limit) return LinesRead::kTooLarge;
    SplitInto(chunk, n, &line, visit);
  }
  const bool readAll = in.atEnd() && !in.failed();
  const bool closed = in.Close();
  if (!readAll || !closed) {
    why = in.error().none() ? UnexplainedError() : in.error();
    return LinesRead::kFailed;
  }
  // Bytes left here had no line feed; a file that ends with one leaves nothing and gets no extra
  // empty line.
  if (!line.empty()) visit(line, false);
  return LinesRead::kRead;
}

void ForEachLine(const std::string& bytes, const LineVisitor& visit) {
  std::string line;
  SplitInto(bytes.data(), bytes.size(), &line, visit);
  if (!line.empty()) visit(line, false);
}

std::string TooLargeText(std::uint64_t limit) {
  const std::uint64_t mib = 1024 * 1024;
  const std::string amount =
      limit % mib == 0 ? std::to_string(limit / mib) + " MiB" : std::to_string(limit) + " bytes";
  return "it is larger than " + amount + ", the most it may hold";
}
