// The existence test and the byte-wise comparison.
#include "fileio/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::size_t kKB = 1024;

// Every case is compared both ways round: the comparison reads its two files
// block by block, and a difference must show whichever file ends first or
// holds it.
TEST(FilesIdentical, ComparesLengthAndBytesWhereverTheyDiffer) {
  TempDir dir;
  const std::string big = Pattern(2500 * kKB + 7);
  const auto changedAt = [&](std::size_t at) { return big.substr(0, at) + "?" + big.substr(at + 1); };
  struct Case {
    const char* what;
    std::string a, b;
    Comparison expected;
  } cases[] = {
      {"two empty files", "", "", Comparison::kIdentical},
      {"an empty file and one byte", "", "\xff", Comparison::kDifferent},
      {"one byte longer", "abc", "abcd", Comparison::kDifferent},
      {"the last byte", "abc", "abd", Comparison::kDifferent},
      {"equal, less than a block", std::string(200000, 'x'), std::string(200000, 'x'), Comparison::kIdentical},
      {"the last byte, less than a block", std::string(200000, 'x'), std::string(199999, 'x') + "y", Comparison::kDifferent},
      {"a byte just past 64 KB", std::string(65536, 'x'), std::string(65536, 'x') + "z", Comparison::kDifferent},
      {"equal, many blocks and a tail", big, big, Comparison::kIdentical},
      {"the last byte of many blocks", big, big.substr(0, big.size() - 1) + static_cast<char>(big.back() ^ 1), Comparison::kDifferent},
      {"the byte after 256 KB", big, changedAt(256 * kKB), Comparison::kDifferent},
      {"the byte after 1 MB", big, changedAt(1024 * kKB), Comparison::kDifferent},
      {"one byte longer than many blocks", big, big + "x", Comparison::kDifferent},
      {"one byte shorter than many blocks", big, big.substr(0, big.size() - 1), Comparison::kDifferent},
      {"a prefix of exactly 256 KB", big, big.substr(0, 256 * kKB), Comparison::kDifferent},
      {"a prefix of exactly 1 MB", big, big.substr(0, 1024 * kKB), Comparison::kDifferent},
      {"equal, exactly one block", big.substr(0, 256 * kKB), big.substr(0, 256 * kKB), Comparison::kIdentical},
      {"equal, exactly four blocks", big.substr(0, 1024 * kKB), big.substr(0, 1024 * kKB), Comparison::kIdentical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "a", c.a);
    WriteBytes(dir / "b", c.b);
    EXPECT_EQ(FilesIdentical(dir / "a", dir / "b"), c.expected);
    EXPECT_EQ(FilesIdentical(dir / "b", dir / "a"), c.expected);
  }
}

TEST(FilesIdentical, AnUnopenableFileGivesUnreadableAndLeavesNothingOpen) {
  TempDir dir;
  WriteBytes(dir / "a", "abc");
  MakeDirectory(dir / "folder");
  EXPECT_EQ(FilesIdentical(dir / "a", dir / "missing"), Comparison::kUnreadable);
  EXPECT_EQ(FilesIdentical(dir / "missing", dir / "a"), Comparison::kUnreadable);
  EXPECT_EQ(FilesIdentical(dir / "a", dir / "folder"), Comparison::kUnreadable);
  // The first file was closed: it can be deleted.
  EXPECT_TRUE(plat::DeleteFileA((dir / "a").c_str()));
}

// A read or a close that fails gives kUnreadable, not a verdict on bytes it did not
// see: in the first block or in a later one, of either file.
TEST(FilesIdentical, AFailedReadOrCloseGivesUnreadable) {
  TempDir dir;
  const std::string small = "abc", large = Pattern(2500 * kKB);
  struct Case {
    const char* what;
    const std::string& bytes;
    const char* operation;
    const char* file;
    long n;  // the file's n-th call of the operation
  } cases[] = {
      {"the second file's first read", small, "ReadFile", "b", 1},
      {"the first file's close", small, "CloseHandle", "a", 1},
      {"the second file's close", small, "CloseHandle", "b", 1},
      {"the first file's second block", large, "ReadFile", "a", 2},
      {"the second file's second block", large, "ReadFile", "b", 2},
      {"the first file's last block", large, "ReadFile", "a", 5},
      {"the second file's last block", large, "ReadFile", "b", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "a", c.bytes);
    WriteBytes(dir / "b", c.bytes);
    FaultFileOps faults;
    faults.FailOn(c.operation, c.file, FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT, c.n);
    EXPECT_EQ(FilesIdentical(dir / "a", dir / "b"), Comparison::kUnreadable);
    EXPECT_EQ(faults.faults(), 1);
    faults.FailAt(0);
    EXPECT_EQ(FilesIdentical(dir / "a", dir / "b"), Comparison::kIdentical);
  }
}

// Files of different sizes differ without a byte read; where a size cannot
// be told the bytes decide, and a file that cannot be put back to its start
// is unreadable.
TEST(FilesIdentical, SizesThatDifferNeedNoRead) {
  TempDir dir;
  const std::string large = Pattern(600 * kKB);
  WriteBytes(dir / "a", large);
  WriteBytes(dir / "b", large + "x");
  const struct {
    const char* what;
    const char* file;
    long n;  // fails the file's n-th SetFilePointerEx; 0: none
    Comparison expected;
    bool reads;
  } cases[] = {
      {"both sizes told", "a", 0, Comparison::kDifferent, false},
      {"the first file's size cannot be told", "a", 1, Comparison::kDifferent, true},
      {"the second file's size cannot be told", "b", 1, Comparison::kDifferent, true},
      {"the first file cannot go back to its start", "a", 2, Comparison::kUnreadable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFileOps faults;
    if (c.n) faults.FailOn("SetFilePointerEx", c.file, FaultFileOps::Mode::kOnce, plat::ERROR_WRITE_FAULT, c.n);
    EXPECT_EQ(FilesIdentical(dir / "a", dir / "b"), c.expected);
    const auto& trace = faults.trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "ReadFile") > 0, c.reads);
  }
}

}  // namespace
