// Content hashes: the library's XXH3-128 values, their text, and a file
// hashed through the file layer, whose failures come back as failures.
#include "fileio/content_hash.h"
#include "fileio/file_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

// The values `xxhsum -H2` prints for the same bytes.
TEST(ContentHash, MatchesTheReferenceValues) {
  struct Case {
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", "99aa06d3014798d86001c324468d497f"},
      {"a", "a96faf705af16834e6c632b61e964e1f"},
      {"abc", "06b05ab6733a618578af5f94892f3950"},
      {"The quick brown fox jumps over the lazy dog", "ddd650205ca3e7fa24a1cc2e3a8a7651"},
      {std::string(300, '\0'), "be8945035b2f421f56d0762b20085f91"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ContentHash hash = HashBytes(c.bytes);
    EXPECT_EQ(HashText(hash), c.text);
    ContentHash parsed;
    ASSERT_TRUE(ParseHashText(c.text, &parsed));
    EXPECT_EQ(parsed, hash);
  }
  // The high half comes first in the text.
  EXPECT_EQ(HashBytes(std::string("abc")).high, 0x06b05ab6733a6185u);
}

TEST(ContentHash, TextReadsOnlyThirtyTwoHexDigits) {
  ContentHash hash;
  ASSERT_TRUE(ParseHashText("0123456789ABCDEFfedcba9876543210", &hash));
  EXPECT_EQ(hash.high, 0x0123456789abcdefu);
  EXPECT_EQ(hash.low, 0xfedcba9876543210u);
  // A refused text must leave the caller's hash as it was.
  const ContentHash kept = hash;
  // After the empty text come one digit too few and one too many, then three of the right length
  // that fail by a character alone: a g, an 0x prefix and a leading space. strtoull would accept
  // the last two forms.
  for (const char* bad : {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                          "0123456789abcdef0123456789abcdeg", "0x23456789abcdef0123456789abcdef",
                          " 123456789abcdef0123456789abcdef"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseHashText(bad, &hash));
    EXPECT_EQ(hash, kept);
  }
}

TEST(ContentHash, AFileHashesAsItsBytes) {
  TempDir dir;
  // Empty, short, and over two of the hash's blocks, not a multiple of one.
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{(2 << 20) + (1 << 19) + 7}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size, static_cast<unsigned>(size));
    WriteBytes(dir / "f", bytes);
    ContentHash hash;
    FileError error;
    // The empty file must succeed too: reaching the end at once is not a failed read.
    ASSERT_TRUE(HashFile(dir / "f", &hash, &error));
    EXPECT_TRUE(error.none());
    EXPECT_EQ(hash, HashBytes(bytes));
  }
}

TEST(ContentHash, AFileThatCannotBeReadThroughGivesAnErrorNotAHash) {
  TempDir dir;
  WriteBytes(dir / "f", Pattern((2 << 20) + 100));
  // Preset in each hash below, so that anything written to it before a failure shows.
  const ContentHash untouched{1, 2};
  {
    ContentHash hash = untouched;
    FileError error;
    EXPECT_FALSE(HashFile(dir / "missing", &hash, &error));
    EXPECT_TRUE(error.notThere());
    EXPECT_EQ(hash, untouched);
  }
  for (const PlannedFault& f : WholeReadFaults()) {
    SCOPED_TRACE(f.what);
    FaultFileOps faults;
    faults.FailOperation(f.operation, 1, f.mode, f.error);
    ContentHash hash = untouched;
    FileError error;
    EXPECT_FALSE(HashFile(dir / "f", &hash, &error));
    // The system's own code must come back, not just the fact of failure.
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(f.error));
    EXPECT_EQ(hash, untouched);
  }
  {
    SCOPED_TRACE("a read after the first block");
    FaultFileOps faults;
    // The file has 2,097,252 bytes and takes more than one read. The first block has been read
    // when the second call fails, and a hash of that part must not come out. The fault strikes
    // once, so a silent retry would show as a success.
    faults.FailOperation("ReadFile", 2, FaultFileOps::Mode::kOnce, plat::ERROR_READ_FAULT);
    ContentHash hash = untouched;
    FileError error;
    EXPECT_FALSE(HashFile(dir / "f", &hash, &error));
    EXPECT_EQ(error.code, static_cast<std::uint32_t>(plat::ERROR_READ_FAULT));
    EXPECT_EQ(hash, untouched);
  }
}

}  // namespace
