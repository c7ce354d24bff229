// The tool's reading of the run's log: lines taken apart as the log writes
// them, and a log cut into blocks, a restore's blocks told from a run's.
#include "record/log_reading.h"

#include <gtest/gtest.h>

#include "record/log_line.h"

namespace {

TEST(LogReading, LinesReadBackAsWritten) {
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 17, t.hour = 9, t.minute = 14, t.second = 2;
  const std::string written = RunLogLine(t, "merged")
                                  .Field("path", "C:\\Program Files\\KELM 2D\\gen_db32.fil")
                                  .Field("carried", std::int64_t{2})
                                  .Field("carried_names", "MY \"BEAM\"\t1, X=Y")
                                  .Field("empty", "")
                                  .text();
  LogRecord r;
  ASSERT_TRUE(ParseLogRecord(written, &r)) << written;
  EXPECT_EQ(r.stamp, "2026-12-17 09:14:02");
  EXPECT_EQ(r.event, "merged");
  EXPECT_EQ(r.Field("path"), "C:\\Program Files\\KELM 2D\\gen_db32.fil");
  EXPECT_EQ(r.Number("carried"), 2);
  EXPECT_EQ(r.Number("path", -7), -7);
  EXPECT_EQ(r.Field("carried_names"), "MY \"BEAM\"\t1, X=Y");
  EXPECT_TRUE(r.Has("empty"));
  EXPECT_FALSE(r.Has("missing"));

  const char* const notLines[] = {
      "",
      "2026-12-17 09:14:02",
      "2026-12-17 09:14:02 ",
      "2026-12-17 9:14:02 start run=1",
      "2026-12-17 09:14:02 Start run=1",
      "2026-12-17 09:14:02 start run=",
      "2026-12-17 09:14:02 start path=\"C:\\cut",
      "2026-12-17 09:14:02 start run=1  args=x",
  };
  for (const char* line : notLines) EXPECT_FALSE(ParseLogRecord(line, &r)) << line;
  EXPECT_TRUE(ParseLogRecord("2026-12-17 09:14:02 end", &r));
}

// An earlier version's detail= held a path, a name relative to the line's
// folder, or prose: each is read as today's detail_path= (always absolute)
// or note=, and detail= is gone.
TEST(LogReading, AnEarlierVersionsDetailIsReadAsAPathOrANote) {
  struct Row {
    const char* what;
    const char* fields;
    const char* detailPath;  // "" when none
    const char* note;
  };
  const Row rows[] = {
      {"a path too long", R"(reason=path_too_long detail="C:\\P\\x.BAK")", "C:\\P\\x.BAK", ""},
      {"a POSIX path", "reason=path_too_long detail=/p/x.BAK", "/p/x.BAK", ""},
      {"a network path", R"(reason=path_too_long detail="\\\\srv\\x.BAK")", "\\\\srv\\x.BAK", ""},
      {"an invalid name, in its shipped folder", R"(shipped=C:\P\temp_libs reason=invalid_name detail="libs\\ml.BAK")",
       "C:\\P\\temp_libs\\libs\\ml.BAK", ""},
      {"an invalid name, in its other folder", R"(other=/p/temp_libs/ reason=invalid_name detail="a\\b")",
       "/p/temp_libs/a\\b", ""},
      {"prose", R"(reason=unreadable detail="the legacy migration could not be done")", "",
       "the legacy migration could not be done"},
      {"prose beside a note", R"(note=first detail=second)", "", "first; second"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LogRecord r;
    ASSERT_TRUE(ParseLogRecord(std::string("2026-12-17 09:14:02 waits step=S ") + row.fields, &r));
    EXPECT_FALSE(r.Has("detail"));
    EXPECT_EQ(r.Field("detail_path"), row.detailPath);
    EXPECT_EQ(r.Field("note"), row.note);
    EXPECT_EQ(r.Field("step"), "S");
  }
}

TEST(LogReading, ALogIsCutIntoBlocks) {
  const std::string log =
      "2026-12-17 09:00:00 stray before any start\r\n"  // not a line: left out
      "2026-12-17 09:00:00 start version=1.0 run=3 args=\"0 0\"\r\n"
      "2026-12-17 09:00:01 end result=done\r\n"
      "2026-12-17 09:01:00 start program=kelmdbrestore args=restore run=000003-20261217-090000\r\n"
      "2026-12-17 09:01:00 end run=000003-20261217-090000 result=done\r\n"
      "2026-12-17 09:02:00 start version=1.0 run=4 args=\"0 0\"\r\n"
      "2026-12-17 09:02:00 merged path=a.fil carri"  // cut short by a stopped run; the next block follows
      "\r\n2026-12-17 09:03:00 start version=1.0 args=\"0 0\"\r\n"
      "2026-12-17 09:03:00 stopped reason=locked\r\n"
      "2026-12-17 09:03:00 end result=stopped\r\n"
      "2026-12-17 09:04:00 start version=1.0 run=5\r\n"
      "2026-12-17 09:04:00 end result=done";  // no line end: cut short
  const std::vector<LogBlock> blocks = ReadLogBlocks(log);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].runNumber(), 3u);
  EXPECT_TRUE(blocks[0].ended());
  EXPECT_FALSE(blocks[0].fromRestoreTool());
  EXPECT_TRUE(blocks[1].fromRestoreTool());
  EXPECT_EQ(blocks[1].runNumber(), 0u) << "a restore's run= names a folder";
  EXPECT_EQ(blocks[2].runNumber(), 4u);
  EXPECT_FALSE(blocks[2].ended());
  EXPECT_EQ(blocks[2].lines.size(), 1u);
  EXPECT_EQ(blocks[3].runNumber(), 0u);
  ASSERT_NE(blocks[3].Find("stopped"), nullptr);
  EXPECT_EQ(blocks[3].Find("stopped")->Field("reason"), "locked");
  EXPECT_EQ(blocks[4].runNumber(), 5u);
  EXPECT_FALSE(blocks[4].ended()) << "a last line without its line end is not read";
}

}  // namespace

// A merged line's list of names reads back as the names it lists: all of
// them, or the first kListedNames of a longer list.
TEST(LogReading, AListOfNamesReadsBackAsTheNamesItLists) {
  std::vector<std::string> many;
  for (int i = 1; i <= 25; ++i) many.push_back("N" + std::to_string(i));
  const std::vector<std::string> first(many.begin(), many.begin() + kListedNames);
  const struct {
    std::vector<std::string> names;
    std::int64_t count;
    std::vector<std::string> read;
  } cases[] = {
      {{"W10X12"}, 1, {"W10X12"}},
      {{"A B", "C"}, 2, {"A B", "C"}},
      {{"MYBEAM1", "MYBEAM2"}, 9, {"MYBEAM1", "MYBEAM2"}},  // carried names: the first only, counted
      {many, 25, first},
  };
  for (const auto& c : cases) {
    const std::string text = ListedNamesText(c.names, c.count);
    EXPECT_EQ(ListedNamesOf(text), c.read) << text;
  }
  EXPECT_TRUE(ListedNamesOf("").empty());
}
