#include "databases/library_merge.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "formats/library_records.h"
#include "formats/name_table.h"
#include "fileio/content_hash.h"
#include "fileio/file_stream.h"
#include "fileio/little_endian.h"
#include "install/guarded_install.h"

namespace {

// Reads the shipped library through, checking it, and gathers its names.
bool ScanLibrary(const std::string& path, const LibraryFormat& format, NameTable* names, Trouble* trouble) {
  LibraryReader ship(format);
  bool read = ship.Open(path);
  // Room for the names the count promises, within reason.
  constexpr std::int32_t kReservedNames = 1 << 20;
  if (read) names->Reserve(static_cast<std::size_t>(std::min(ship.records(), kReservedNames)));
  for (std::int32_t i = 0; read && i < ship.records(); ++i) {
    std::uint64_t values = 0;
    read = ship.NextRecord() && ship.SkipItems(&values);
    if (read) names->Add(ship.name(), format.nameSize, values);
  }
  read = ship.Close() && read;
  if (!read) *trouble = ship.Why();
  return read;
}

// Counts, from the user's library's bytes given in order, its counted
// records whose names the shipped library lacks: the merge learns them on
// the read that backs the user's library up, and writes its final count
// first. A library that is malformed stops the count; the merge's own read
// finds why.
class CarriedCounter {
 public:
  CarriedCounter(const LibraryFormat& format, const NameTable& shipped)
      : format_(format), shipped_(shipped), bytes_(format.nameSize + 8) {}

  void Add(const void* data, std::size_t size) {
    const char* in = static_cast<const char*>(data);
    while (size > 0 && !done_) {
      if (skip_ > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, size));
        skip_ -= n;
        in += n;
        size -= n;
        continue;
      }
      const std::size_t want = headerRead_ ? format_.nameSize + 4 : (format_.nameSizeInHeader ? 8 : 4);
      const std::size_t n = std::min(want - have_, size);
      std::memcpy(bytes_.data() + have_, in, n);
      have_ += n;
      in += n;
      size -= n;
      if (have_ < want) return;
      have_ = 0;
      if (!headerRead_) {
        headerRead_ = true;
        count_ = std::max(Int32At(bytes_.data()), std::int32_t{0});
        done_ = count_ == 0;
        continue;
      }
      const std::int32_t items = Int32At(bytes_.data() + format_.nameSize);
      if (items < 0) {
        done_ = true;
        return;
      }
      if (!shipped_.Contains(bytes_.data(), format_.nameSize)) ++carried_;
      skip_ = static_cast<std::uint64_t>(items) * format_.itemSize;
      done_ = ++seen_ == count_;
    }
  }

  std::int32_t carried() const { return carried_; }

 private:
  const LibraryFormat& format_;
  const NameTable& shipped_;
  std::vector<char> bytes_;  // the header, then a record's name and item count
  std::size_t have_ = 0;
  std::uint64_t skip_ = 0;  // item bytes of the record still to pass
  bool headerRead_ = false;
  bool done_ = false;
  std::int32_t count_ = 0;
  std::int32_t seen_ = 0;
  std::int32_t carried_ = 0;
};

// Writes the merged library in one pass over each library, checking both on
// the way: the header with the final count (the shipped records and the
// `carriedCount` user's records whose names `shipped` lacks, counted
// before), the counted shipped records, then those user's records. False
// when either library cannot be read or is malformed, a write fails, or the
// user's library no longer holds `carriedCount` such records; nothing else
// has changed by then.
bool WriteMergedLibrary(const std::string& staged, const std::string& user, const LibraryFormat& format,
                        const NameTable& shipped, std::int32_t carriedCount, ReplacementFile& out,
                        BuildReport& report) {
  const auto writeFailed = [&] {
    report.trouble = Trouble{out.tempPath(), Reason::kCopyFailed, "", out.error()};
    return false;
  };
  LibraryReader ship(format);
  const auto shipFailed = [&] {
    report.trouble = ship.Why();
    return false;
  };
  if (!ship.Open(staged)) return shipFailed();
  const std::int64_t total = std::int64_t{ship.records()} + carriedCount;
  if (total > std::numeric_limits<std::int32_t>::max()) {
    report.trouble = Trouble{user, Reason::kMalformed, "more records than a count can hold", FileError{}};
    return false;
  }
  if (!out.WriteInt32(static_cast<std::int32_t>(total))) return writeFailed();
  if (format.nameSizeInHeader && !out.WriteInt32(static_cast<std::int32_t>(format.nameSize))) return writeFailed();
  for (std::int32_t i = 0; i < ship.records(); ++i) {
    if (!ship.NextRecord()) return shipFailed();
    if (!ship.CopyRecord(out)) return out.error().none() ? shipFailed() : writeFailed();
  }
  if (!ship.Close()) return shipFailed();
  report.counts.shipped = ship.records();

  LibraryReader mine(format);
  const auto mineFailed = [&] {
    report.trouble = mine.Why();
    return false;
  };
  if (!mine.Open(user)) return mineFailed();
  for (std::int32_t i = 0; i < mine.records(); ++i) {
    if (!mine.NextRecord()) return mineFailed();
    const void* end = std::memchr(mine.name(), '\0', format.nameSize);
    std::string name(mine.name(),
                     end ? static_cast<std::size_t>(static_cast<const char*>(end) - mine.name()) : format.nameSize);
    if (const std::uint64_t* shippedValues = shipped.ValuesOf(mine.name(), format.nameSize)) {
      std::uint64_t values = 0;
      if (!mine.SkipItems(&values)) return mineFailed();
      ++report.counts.superseded;
      if (values != *shippedValues) {
        ++report.counts.differing;
        report.differingNames.push_back(name);
      }
      report.supersededNames.push_back(std::move(name));
    } else {
      if (!mine.CopyRecord(out)) return out.error().none() ? mineFailed() : writeFailed();
      if (report.carriedNames.size() < kCarriedNamesKept) report.carriedNames.push_back(std::move(name));
      ++report.counts.carried;
    }
  }
  if (!mine.Close()) return mineFailed();
  // The library changed between the read that counted and this one.
  if (report.counts.carried != carriedCount) {
    report.trouble = Trouble{user, Reason::kUnreadable, "changed while it was read", FileError{}};
    return false;
  }
  return true;
}

}  // namespace

InstallReport MergeLibrary(UserFiles& files, const Staging& staging, const LibraryFormat& format, const std::string& staged, const std::string& userPath) {
  InstallReport report;
  // The backup's path is as long as the user's.
  if (userPath.size() < 3) return report;
  // The merged library is built complete beside the user's library, both
  // libraries checked on the way, and takes its place in one rename once
  // the user's library has its backup: a malformed library or a failure at
  // any point leaves the user's library as it was.
  // The shipped library is read and checked first, for its names; the
  // user's records it lacks are counted as the backup reads the user's
  // library.
  NameTable shipped;
  std::unique_ptr<CarriedCounter> counter;
  MergeStaged(files, staging, {staged, userPath, BakPath(userPath)},
              [&] {
                MergePlan merge;
                if (!ScanLibrary(staged, format, &shipped, &merge.trouble)) {
                  merge.how = MergePlan::How::kStop;
                  return merge;
                }
                counter.reset(new CarriedCounter(format, shipped));
                merge.watchUser = [&](const void* data, std::size_t size) { counter->Add(data, size); };
                merge.build = [&](ReplacementFile& merged, BuildReport& built) {
                  return WriteMergedLibrary(staged, userPath, format, shipped, counter->carried(), merged, built);
                };
                return merge;
              },
              report);
  return report;
}
