// The libraries' format, shared by the moving-load and the response-spectra
// libraries: an int32 record count (the moving-load library follows it with
// an int32 name width), then the records back to back; a record is a
// fixed-width name field, an int32 item count n and n fixed-size items.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/file_stream.h"
#include "record/outcome.h"

// The names of the two libraries in the user's folders and the staging
// folder.
constexpr const char* kMovingLoadLibraryName = "ml_lib32.fil";
constexpr const char* kSpectraLibraryName = "rspect32.fil";

struct LibraryFormat {
  const char* fileName;   // the staged library's name in "temp_databases\"
  std::size_t nameSize;   // width of every record's name field
  std::size_t itemSize;   // bytes of one counted item of a record
  bool nameSizeInHeader;  // the header's second int32 gives nameSize
  // Each item's fields in order: 'd' a float64, 'i' an int32.
  const char* itemFields;
  // The items' fields lie in arrays one after the other (n of the first
  // field, then n of the second, ...), not item by item.
  bool fieldArrays;
};

// Header: int32 record count, int32 name length (32). A record: a 32-byte
// name field, an int32 entry count n and n entries of 20 bytes (float64,
// int32, float64), 36 + 20n bytes in all.
constexpr LibraryFormat kMovingLoadLibrary = {kMovingLoadLibraryName, 32, 20, true, "did", false};
// Header: int32 spectrum count. A record: an 80-byte name field, an int32
// point count n, then the first array of n float64 and the second of n
// float64, 84 + 16n bytes in all. The two arrays lie back to back, so the
// merge moves them as n items of 16 bytes.
constexpr LibraryFormat kSpectraLibrary = {kSpectraLibraryName, 80, 16, false, "dd", true};

// Why a library whose count promises more records than it holds is
// malformed: the log's check= words.
std::string ShortLibraryText(std::int32_t count, std::int32_t whole);

// Reads a library front to back, one counted record at a time, checking its
// structure on the way. After NextRecord the caller either skips or copies
// the record's items.
class LibraryReader {
 public:
  explicit LibraryReader(const LibraryFormat& format) : format_(format), name_(format.nameSize) {}

  // Opens the library and reads its header. False when it cannot be opened,
  // the header is short or it gives another name width.
  bool Open(const std::string& path) {
    path_ = path;
    std::int32_t count = 0;
    if (!in_.Open(path)) return false;
    if (!in_.ReadInt32(&count)) return Malformed("no record count");
    if (format_.nameSizeInHeader) {
      std::int32_t nameSize = 0;
      if (!in_.ReadInt32(&nameSize)) return Malformed("no name width");
      if (static_cast<std::size_t>(nameSize) != format_.nameSize) {
        return Malformed("name width " + std::to_string(nameSize) + ", not " + std::to_string(format_.nameSize));
      }
    }
    records_ = std::max(count, std::int32_t{0});
    return true;
  }

  // The records the header counts.
  std::int32_t records() const { return records_; }

  // Reads the next record's name field and item count. False when the file
  // ends first or the count is negative.
  bool NextRecord() {
    if (!in_.Read(name_.data(), name_.size()) || !in_.ReadInt32(&items_)) return Short();
    if (items_ < 0) return Malformed("record " + std::to_string(whole_ + 1) + " has a negative item count");
    return true;
  }
  const char* name() const { return name_.data(); }

  // Passes the items; `check`, when not null, gets a check of the item
  // count and the items, the record's values.
  bool SkipItems(std::uint64_t* check = nullptr) { return MoveItems(nullptr, check); }
  // Writes the record as read: name field, item count and items.
  bool CopyRecord(ReplacementFile& out) {
    return out.Write(name_.data(), name_.size()) && out.WriteInt32(items_) && MoveItems(&out, nullptr);
  }

  // False when a read failed or the close fails.
  bool Close() { return in_.Close(); }

  // Why the library could not be read through.
  Trouble Why() const {
    if (!in_.error().none()) return Trouble{path_, Reason::kUnreadable, "", in_.error()};
    return Trouble{path_, Reason::kMalformed, problem_, FileError{}};
  }

 private:
  // Reads the items in blocks, writing them to `out` when there is one.
  bool MoveItems(ReplacementFile* out, std::uint64_t* check) {
    std::uint64_t left = static_cast<std::uint64_t>(items_) * format_.itemSize;
    if (check) *check = CheckBytes(&items_, sizeof items_);
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block_));
      if (!in_.Read(block_, n)) return Short();
      if (out && !out->Write(block_, n)) return false;
      // The blocks of a record's items fall the same way in every file.
      if (check) *check = (*check * 0x9E3779B97F4A7C15ull) ^ CheckBytes(block_, n);
      left -= n;
    }
    ++whole_;
    return true;
  }

  bool Malformed(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  bool Short() { return Malformed(ShortLibraryText(records_, whole_)); }

  const LibraryFormat& format_;
  std::string path_;
  std::string problem_;
  std::int32_t whole_ = 0;  // records read through, items included
  InputFile in_;
  std::vector<char> name_;
  std::int32_t records_ = 0;
  std::int32_t items_ = 0;
  char block_[1 << 14];
};

