#include "databases/library_merge.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "databases/name_table.h"
#include "fileservices/compare.h"
#include "fileservices/file_ops.h"
#include "fileservices/file_stream.h"
#include "fileservices/path_rules.h"

namespace {

// Reads a library front to back, one counted record at a time, checking its
// structure on the way. After NextRecord the caller either skips or copies
// the record's items.
class LibraryReader {
 public:
  explicit LibraryReader(const LibraryFormat& format) : format_(format), name_(format.nameSize) {}

  // Opens the library and reads its header. False when it cannot be opened,
  // the header is short or it gives another name width.
  bool Open(const std::string& path) {
    std::int32_t count = 0;
    if (!in_.Open(path) || !in_.ReadInt32(&count)) return false;
    if (format_.nameSizeInHeader) {
      std::int32_t nameSize = 0;
      if (!in_.ReadInt32(&nameSize) || static_cast<std::size_t>(nameSize) != format_.nameSize) return false;
    }
    records_ = std::max(count, std::int32_t{0});
    return true;
  }

  // The records the header counts.
  std::int32_t records() const { return records_; }

  // Reads the next record's name field and item count. False when the file
  // ends first or the count is negative.
  bool NextRecord() { return in_.Read(name_.data(), name_.size()) && in_.ReadInt32(&items_) && items_ >= 0; }
  const char* name() const { return name_.data(); }

  bool SkipItems() { return MoveItems(nullptr); }
  // Writes the record as read: name field, item count and items.
  bool CopyRecord(ReplacementFile& out) {
    return out.Write(name_.data(), name_.size()) && out.WriteInt32(items_) && MoveItems(&out);
  }

  // False when a read failed or the close fails.
  bool Close() { return in_.Close(); }

 private:
  // Reads the items in blocks, writing them to `out` when there is one.
  bool MoveItems(ReplacementFile* out) {
    std::uint64_t left = static_cast<std::uint64_t>(items_) * format_.itemSize;
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block_));
      if (!in_.Read(block_, n)) return false;
      if (out && !out->Write(block_, n)) return false;
      left -= n;
    }
    return true;
  }

  const LibraryFormat& format_;
  InputFile in_;
  std::vector<char> name_;
  std::int32_t records_ = 0;
  std::int32_t items_ = 0;
  char block_[1 << 14];
};

// Writes the merged library in one pass over each library, checking both on
// the way: the header, the counted shipped records, then the user's records
// whose names the shipped library lacks. The count, known only at the end,
// is patched in then. False when either library cannot be read or is
// malformed; nothing else has changed by then.
bool WriteMergedLibrary(const std::string& staged, const std::string& user, const LibraryFormat& format,
                        ReplacementFile& out) {
  if (!out.WriteInt32(0)) return false;
  if (format.nameSizeInHeader && !out.WriteInt32(static_cast<std::int32_t>(format.nameSize))) return false;

  NameTable shipped;
  LibraryReader ship(format);
  if (!ship.Open(staged)) return false;
  for (std::int32_t i = 0; i < ship.records(); ++i) {
    if (!ship.NextRecord() || !ship.CopyRecord(out)) return false;
    shipped.Add(ship.name(), format.nameSize);
  }
  if (!ship.Close()) return false;

  std::int64_t total = ship.records();
  LibraryReader mine(format);
  if (!mine.Open(user)) return false;
  for (std::int32_t i = 0; i < mine.records(); ++i) {
    if (!mine.NextRecord()) return false;
    if (shipped.Contains(mine.name(), format.nameSize)) {
      if (!mine.SkipItems()) return false;
    } else {
      if (!mine.CopyRecord(out)) return false;
      ++total;
    }
  }
  if (!mine.Close() || total > std::numeric_limits<std::int32_t>::max()) return false;
  return out.PatchInt32At(0, static_cast<std::int32_t>(total));
}

}  // namespace

int MergeLibrary(const LibraryFormat& format, const std::string& staged, const std::string& userPath) {
  // The backup's path is as long as the user's.
  if (userPath.size() < 3 || !PathFits(staged) || !PathFits(userPath)) return 0;
  const std::string backup = userPath.substr(0, userPath.size() - 3) + "BAK";

  ClearReadOnly(staged);
  ClearReadOnly(userPath);
  if (FileExists(staged) == 0) return 0;
  if (FileExists(userPath) == 0) {
    // A library that is there but cannot be read is not overwritten.
    if (Probe(userPath) != Presence::kMissing) return 0;
    // A copy that fails leaves the staged library for the next run.
    if (!CopySafely(staged, userPath, CopyMode::kReplace)) return 0;
    RemoveFile(staged);
    return 1;
  }
  if (FilesIdentical(userPath, staged) == 1) {
    RemoveFile(staged);
    return 1;
  }

  // The merged library is built complete beside the user's library, both
  // libraries checked on the way, and takes its place in one rename once
  // the user's library has its backup: a malformed library or a failure at
  // any point leaves the user's library as it was.
  ReplacementFile merged;
  if (!merged.Begin(userPath) || !WriteMergedLibrary(staged, userPath, format, merged)) return 0;
  ClearReadOnly(backup);
  if (!CopySafely(userPath, backup, CopyMode::kReplace)) return 0;
  if (!merged.Commit()) return 0;
  RemoveFile(staged);
  return 1;
}
