#include "databases/library_merge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "databases/name_table.h"
#include "fileservices/file_stream.h"
#include "fileservices/guarded_install.h"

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

  bool SkipItems() { return MoveItems(nullptr); }
  // Writes the record as read: name field, item count and items.
  bool CopyRecord(ReplacementFile& out) {
    return out.Write(name_.data(), name_.size()) && out.WriteInt32(items_) && MoveItems(&out);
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
  bool MoveItems(ReplacementFile* out) {
    std::uint64_t left = static_cast<std::uint64_t>(items_) * format_.itemSize;
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof block_));
      if (!in_.Read(block_, n)) return Short();
      if (out && !out->Write(block_, n)) return false;
      left -= n;
    }
    ++whole_;
    return true;
  }

  bool Malformed(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }
  bool Short() {
    return Malformed("count " + std::to_string(records_) + " but the file holds " + std::to_string(whole_) +
                     " whole records");
  }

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

// Writes the merged library in one pass over each library, checking both on
// the way: the header, the counted shipped records, then the user's records
// whose names the shipped library lacks. The count, known only at the end,
// is patched in then. False when either library cannot be read or is
// malformed, or a write fails; nothing else has changed by then.
bool WriteMergedLibrary(const std::string& staged, const std::string& user, const LibraryFormat& format,
                        ReplacementFile& out, BuildReport& report) {
  const auto writeFailed = [&] {
    report.trouble = Trouble{out.tempPath(), Reason::kCopyFailed, "", out.error()};
    return false;
  };
  if (!out.WriteInt32(0)) return writeFailed();
  if (format.nameSizeInHeader && !out.WriteInt32(static_cast<std::int32_t>(format.nameSize))) return writeFailed();

  NameTable shipped;
  LibraryReader ship(format);
  const auto shipFailed = [&] {
    report.trouble = ship.Why();
    return false;
  };
  if (!ship.Open(staged)) return shipFailed();
  for (std::int32_t i = 0; i < ship.records(); ++i) {
    if (!ship.NextRecord()) return shipFailed();
    if (!ship.CopyRecord(out)) return out.error().none() ? shipFailed() : writeFailed();
    shipped.Add(ship.name(), format.nameSize);
  }
  if (!ship.Close()) return shipFailed();
  report.counts.shipped = ship.records();

  std::int64_t total = ship.records();
  LibraryReader mine(format);
  const auto mineFailed = [&] {
    report.trouble = mine.Why();
    return false;
  };
  if (!mine.Open(user)) return mineFailed();
  for (std::int32_t i = 0; i < mine.records(); ++i) {
    if (!mine.NextRecord()) return mineFailed();
    if (shipped.Contains(mine.name(), format.nameSize)) {
      if (!mine.SkipItems()) return mineFailed();
      ++report.counts.superseded;
      if (report.supersededNames.size() < kListedNames) {
        const void* end = std::memchr(mine.name(), '\0', format.nameSize);
        report.supersededNames.emplace_back(
            mine.name(), end ? static_cast<std::size_t>(static_cast<const char*>(end) - mine.name()) : format.nameSize);
      }
    } else {
      if (!mine.CopyRecord(out)) return out.error().none() ? mineFailed() : writeFailed();
      if (report.carriedNames.size() < kListedNames) {
        const void* end = std::memchr(mine.name(), '\0', format.nameSize);
        report.carriedNames.emplace_back(
            mine.name(), end ? static_cast<std::size_t>(static_cast<const char*>(end) - mine.name()) : format.nameSize);
      }
      ++report.counts.carried;
      ++total;
    }
  }
  if (!mine.Close()) return mineFailed();
  if (total > std::numeric_limits<std::int32_t>::max()) {
    report.trouble = Trouble{user, Reason::kMalformed, "more records than a count can hold", FileError{}};
    return false;
  }
  return out.PatchInt32At(0, static_cast<std::int32_t>(total)) || writeFailed();
}

}  // namespace

InstallReport MergeLibrary(const LibraryFormat& format, const std::string& staged, const std::string& userPath) {
  InstallReport report;
  // The backup's path is as long as the user's.
  if (userPath.size() < 3) return report;
  // The merged library is built complete beside the user's library, both
  // libraries checked on the way, and takes its place in one rename once
  // the user's library has its backup: a malformed library or a failure at
  // any point leaves the user's library as it was.
  MergeStaged({staged, userPath, BakPath(userPath)},
              [&] {
                MergePlan merge;
                merge.build = [&](ReplacementFile& merged, BuildReport& built) {
                  return WriteMergedLibrary(staged, userPath, format, merged, built);
                };
                return merge;
              },
              report);
  return report;
}
