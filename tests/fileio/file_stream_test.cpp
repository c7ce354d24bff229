// The buffered streams around their buffer: reads and writes of every size,
// into and out of memory at any alignment, give the file's bytes in order.
#include "fileio/file_changes.h"
#include "fileio/file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kKB = 1024;

// Memory that starts `offset` bytes past a 64-byte boundary.
class Landing {
 public:
  Landing(std::size_t size, std::size_t offset) : space_(size + 128) {
    const auto at = reinterpret_cast<std::uintptr_t>(space_.data());
    data_ = space_.data() + (64 - at % 64) % 64 + offset;
  }
  char* data() { return data_; }

 private:
  std::vector<char> space_;
  char* data_;
};

struct ReadStep {
  std::size_t size;
  std::size_t offset;  // of the destination past a 64-byte boundary
};

TEST(InputFile, ReadsTheBytesInOrderWhateverTheSizesAndDestinations) {
  TempDir dir;
  const std::string bytes = Pattern(700 * kKB + 13);  // more than two buffers, not a multiple
  WriteBytes(dir / "f", bytes);
  struct Case {
    const char* what;
    std::vector<ReadStep> steps;
  } cases[] = {
      {"records", {{228, 0}}},
      {"the whole file into aligned memory", {{bytes.size(), 0}}},
      {"the whole file into memory off the boundary", {{bytes.size(), 16}}},
      {"a large read after a small one", {{4, 0}, {300 * kKB, 0}, {300 * kKB, 8}}},
      {"large reads at every alignment", {{256 * kKB, 0}, {256 * kKB, 1}, {256 * kKB, 48}}},
      {"past the end", {{100 * kKB, 32}, {1024 * kKB, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputFile in;
    ASSERT_TRUE(in.Open(dir / "f"));
    std::string got;
    // The steps repeat until the file ends.
    for (std::size_t i = 0; !in.atEnd() && got.size() < bytes.size() + 1; ++i) {
      const ReadStep& step = c.steps[i % c.steps.size()];
      Landing landing(step.size, step.offset);
      const std::size_t n = in.ReadSome(landing.data(), step.size);
      got.append(landing.data(), n);
      if (n < step.size) break;
    }
    EXPECT_TRUE(got == bytes) << got.size() << " bytes read of " << bytes.size();
    char extra;
    EXPECT_EQ(in.ReadSome(&extra, 1), 0u);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.failed());
    EXPECT_TRUE(in.Close());
  }
}

TEST(InputFile, AFailedReadIsReportedByReadAndClose) {
  TempDir dir;
  WriteBytes(dir / "f", Pattern(600 * kKB));
  for (std::size_t offset : {0, 16}) {
    SCOPED_TRACE(offset);
    FaultFileOps faults;
    faults.FailOperation("ReadFile", 2);
    InputFile in;
    ASSERT_TRUE(in.Open(dir / "f"));
    Landing landing(1024 * kKB, offset);
    EXPECT_FALSE(in.Read(landing.data(), 1024 * kKB));
    EXPECT_TRUE(in.failed());
    EXPECT_FALSE(in.Close());
  }
}

TEST(ReplacementFile, WritesSmallAndLargeBlocksInOrder) {
  TempDir dir;
  const std::string large = Pattern(1300 * kKB, 2);
  // Small writes that fill the buffer, blocks larger than it from any
  // alignment, and small writes again.
  const std::vector<std::pair<std::size_t, std::size_t>> pieces = {
      {0, 4}, {4, 228}, {232, 300 * kKB}, {232 + 300 * kKB, 5}, {237 + 300 * kKB, 900 * kKB}, {0, 3}};
  std::string expected;
  ReplacementFile out;
  ASSERT_TRUE(out.Begin(dir / "target"));
  for (const auto& [from, size] : pieces) {
    Landing landing(size, from % 64);
    std::copy(large.begin() + from, large.begin() + from + size, landing.data());
    ASSERT_TRUE(out.Write(landing.data(), size));
    expected.append(large, from, size);
  }
  ASSERT_TRUE(CommitReplacement(out));
  EXPECT_TRUE(ReadBytes(dir / "target") == expected);
  EXPECT_EQ(ListFolder(dir.path()), "target");
}

TEST(ReplacementFile, AFailedLargeWriteLeavesTheTargetAsItWas) {
  TempDir dir;
  WriteBytes(dir / "target", "old");
  const std::string large = Pattern(600 * kKB);
  for (long failing : {1, 2}) {  // the buffered bytes, then the large block
    SCOPED_TRACE(failing);
    FaultFileOps faults;
    faults.FailOperation("WriteFile", failing);
    ReplacementFile out;
    ASSERT_TRUE(out.Begin(dir / "target"));
    ASSERT_TRUE(out.Write("head", 4));
    EXPECT_FALSE(out.Write(large.data(), large.size()));
    EXPECT_FALSE(CommitReplacement(out));
    EXPECT_EQ(ReadBytes(dir / "target"), "old");
    EXPECT_EQ(ListFolder(dir.path()), "target");
  }
}

TEST(ReplacementFile, PatchesACountWhetherStillBufferedOrOnDisk) {
  TempDir dir;
  const std::string body(700000, 'b');  // larger than the buffer: the start is on disk
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large);
    const std::string content = large ? body : std::string(10, 'b');
    ReplacementFile out;
    ASSERT_TRUE(out.Begin(dir / "f"));
    ASSERT_TRUE(out.WriteInt32(0));
    ASSERT_TRUE(out.Write(content.data(), content.size()));
    ASSERT_TRUE(out.PatchInt32At(0, 0x01020304));
    ASSERT_TRUE(out.Write("end", 3));
    ASSERT_TRUE(CommitReplacement(out));
    EXPECT_EQ(ReadBytes(dir / "f"), std::string("\x04\x03\x02\x01") + content + "end");
  }
  // A seek that fails leaves the target as it was and no temporary file.
  WriteBytes(dir / "f", "old");
  FaultFileOps faults;
  faults.FailOperation("SetFilePointerEx", 1);
  ReplacementFile out;
  ASSERT_TRUE(out.Begin(dir / "f"));
  ASSERT_TRUE(out.WriteInt32(0));
  ASSERT_TRUE(out.Write(body.data(), body.size()));
  EXPECT_FALSE(out.PatchInt32At(0, 7));
  EXPECT_FALSE(CommitReplacement(out));
  EXPECT_EQ(ReadBytes(dir / "f"), "old");
  EXPECT_EQ(ListFolder(dir.path()), "f");
}

// The journal's entry takes the hash of new content as it was written: it
// must be the hash of the file as it lands, whatever the sizes of the
// writes, and none once a patch changed bytes already hashed.
TEST(ReplacementFile, HashAsWrittenIsTheCommittedFilesHash) {
  TempDir dir;
  const std::string large(700000, 'L');  // beyond the buffer: written without it
  for (const bool patched : {false, true}) {
    SCOPED_TRACE(patched);
    ReplacementFile out;
    ASSERT_TRUE(out.Begin(dir / "f"));
    out.HashAsWritten();
    ASSERT_TRUE(out.WriteInt32(3));
    ASSERT_TRUE(out.Write("small", 5));
    ASSERT_TRUE(out.Write(large.data(), large.size()));
    ASSERT_TRUE(out.Write("end", 3));
    if (patched) {
      ASSERT_TRUE(out.PatchInt32At(0, 4));
    }
    std::optional<ContentHash> seen;
    ReplacementFile::CommitOptions options;
    options.beforeRename = [&](const std::string&) {
      seen = out.contentHash();
      return FileError{};
    };
    ASSERT_TRUE(CommitReplacement(out, options));
    ContentHash onDisk;
    ASSERT_TRUE(HashFile(dir / "f", &onDisk, nullptr));
    if (patched) {
      EXPECT_FALSE(seen.has_value());
    } else {
      ASSERT_TRUE(seen.has_value());
      EXPECT_EQ(*seen, onDisk);
    }
  }
}

TEST(ReplacementFile, ASingleFailedDeleteLeavesNoTemporaryFile) {
  // A merge that meets a malformed library abandons its half-built result;
  // one failing delete must not leave it behind.
  TempDir dir;
  WriteBytes(dir / "f", "old");
  FaultFileOps faults;
  faults.FailOperation("DeleteFileA", 1);
  {
    ReplacementFile out;
    ASSERT_TRUE(out.Begin(dir / "f"));
    ASSERT_TRUE(out.Write("new", 3));
    out.Abandon();
  }
  EXPECT_EQ(faults.faults(), 1);
  EXPECT_EQ(ListFolder(dir.path()), "f");
  EXPECT_EQ(ReadBytes(dir / "f"), "old");
}

}  // namespace
