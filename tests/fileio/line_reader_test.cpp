// The program's own files read back a line at a time: each line in turn,
// a last line cut short told from an ended one, whatever the lines' lengths
// against the reader's blocks; a file over its limit never read; a link, a
// missing file and a failed read each told.
#include "fileio/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fileapi.h"
#include "tests/support/fault_file_ops.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;

struct Read {
  LinesRead result = LinesRead::kFailed;
  Lines lines;
  FileError error;
};

Read ReadLines(const std::string& path, std::uint64_t limit) {
  Read read;
  read.result = ReadOwnFileLines(
      path, limit, [&](const std::string& line, bool ended) { read.lines.push_back({line, ended}); }, &read.error);
  return read;
}

TEST(ReadOwnFileLines, HandsEachLineInTurnAndSaysWhetherItEnded) {
  const std::size_t block = 1 << 16;  // the reader's block
  std::string longLine(3 * block + 17, ' ');
  for (std::size_t i = 0; i < longLine.size(); ++i) longLine[i] = static_cast<char>('a' + i % 26);
  const std::string upToABlock(block - 1, 'a');  // its CR the block's last byte, its LF the next block's first
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"nothing", "", {}},
      {"lines ending in CR LF and in LF", "one\r\ntwo\n", {{"one\r", true}, {"two", true}}},
      {"a last line cut short", "one\r\ntw", {{"one\r", true}, {"tw", false}}},
      {"empty lines", "\n\r\n", {{"", true}, {"\r", true}}},
      {"a line over several blocks", longLine + "\r\nlast", {{longLine + "\r", true}, {"last", false}}},
      {"a line end across two blocks", upToABlock + "\r\nnext\r\n", {{upToABlock + "\r", true}, {"next\r", true}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "f", c.bytes);
    const Read read = ReadLines(dir / "f", c.bytes.size());
    EXPECT_EQ(read.result, LinesRead::kRead);
    EXPECT_EQ(read.lines, c.lines);
    Lines split;
    ForEachLine(c.bytes, [&](const std::string& line, bool ended) { split.push_back({line, ended}); });
    EXPECT_EQ(split, c.lines);
  }
}

TEST(ReadOwnFileLines, AFileOverItsLimitIsNotRead) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteBytes(path, "one\r\ntwo\r\n");
  EXPECT_EQ(ReadLines(path, 10).result, LinesRead::kRead);
  const Read over = ReadLines(path, 9);
  EXPECT_EQ(over.result, LinesRead::kTooLarge);
  EXPECT_TRUE(over.lines.empty()) << "a line of a file known to be too large was read";
  // A gigabyte, sparse: told from its size, not a byte of it read.
  GrowFile(path, std::uint64_t{1} << 30);
  FaultFileOps faults;
  EXPECT_EQ(ReadLines(path, 32 << 20).result, LinesRead::kTooLarge);
  for (const std::string& operation : faults.trace()) EXPECT_NE(operation, "ReadFile");
}

TEST(ReadOwnFileLines, AFileThatGrowsPastItsLimitWhileReadIsTooLarge) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteBytes(path, "one\r\n" + std::string(1 << 17, 'x') + "\r\n");
  // Its size cannot be told first: the bytes read tell it.
  FaultFileOps faults;
  faults.FailOperation("SetFilePointerEx", 1, FaultFileOps::Mode::kFromThenOn, plat::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadLines(path, 1 << 16).result, LinesRead::kTooLarge);
  EXPECT_EQ(ReadLines(path, 1 << 18).result, LinesRead::kRead);
}

TEST(ReadOwnFileLines, AMissingFileALinkAndAFailedReadAreTold) {
  TempDir dir;
  const std::string path = dir / "f";
  EXPECT_EQ(ReadLines(path, 100).result, LinesRead::kMissing);
  WriteBytes(path, "one\r\ntwo\r\n");
  if (MakeFileLink(path, dir / "link")) {
    const Read link = ReadLines(dir / "link", 100);
    EXPECT_EQ(link.result, LinesRead::kFailed);
    EXPECT_EQ(link.error.code, static_cast<std::uint32_t>(plat::ERROR_STOPPED_ON_SYMLINK));
  }
  for (const PlannedFault& f : WholeReadFaults()) {
    SCOPED_TRACE(f.what);
    FaultFileOps faults;
    faults.FailOperation(f.operation, 1, f.mode, f.error);
    const Read read = ReadLines(path, 100);
    EXPECT_EQ(read.result, LinesRead::kFailed);
    EXPECT_EQ(read.error.code, static_cast<std::uint32_t>(f.error));
  }
}

}  // namespace
