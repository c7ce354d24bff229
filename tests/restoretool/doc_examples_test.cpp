// The examples of the README and the manual (docs/*.md) are what the
// programs write: every JSON example in a fenced block validates against
// its command's schema, every example log line reads with the log reader,
// and the keys of the log lines and of kelmdbrestore's lines keep one type
// each. On Linux only: the source tree is not at hand under Wine.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "record/log_reading.h"
#include "tests/support/json_schema_check.h"
#include "tests/support/log_key_types.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

struct Example {
  std::string where;  // file:line
  std::string text;
};

// The lines of every fenced block but the shell commands', with where each is.
std::vector<Example> FencedLines(const std::string& file) {
  const std::string bytes = ReadBytes(SourceTreePath(file));
  std::vector<Example> lines;
  bool inBlock = false, shell = false;
  int number = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("```", 0) == 0) {
      shell = !inBlock && line != "```";
      inBlock = !inBlock;
      continue;
    }
    if (inBlock && !shell) lines.push_back({file + ":" + std::to_string(number), line});
  }
  return lines;
}

std::vector<std::string> DocumentFiles() {
  std::vector<std::string> files = {"README.md"};
  for (const char* doc : {"kelmdbrestore.md", "run-log.md", "run-folder.md", "testing.md"})
    files.push_back(std::string("docs/") + doc);
  return files;
}

TEST(DocExamples, EveryJsonExampleValidatesAndEveryLogLineReads) {
#ifdef _WIN32
  GTEST_SKIP() << "the source tree is read on Linux";
#endif
  const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d .*)");
  const std::regex toolLine(R"(^[a-z_]+ [a-z_]+=.*)");
  const std::regex command(R"re("command":"([a-z]+)")re");
  LogKeyTypes types;
  int json = 0, logLines = 0;
  for (const std::string& file : DocumentFiles()) {
    std::string log;
    for (const Example& e : FencedLines(file)) {
      std::smatch m;
      if (e.text.rfind("{", 0) == 0) {
        ++json;
        ASSERT_TRUE(std::regex_search(e.text, m, command)) << e.where << ": no command";
        EXPECT_EQ(JsonSchemaProblems(e.text, m[1]), "") << e.where;
        types.AddJson(e.text, e.where);
      } else if (std::regex_match(e.text, stamped)) {
        ++logLines;
        LogRecord record;
        EXPECT_TRUE(ParseLogRecord(e.text, &record)) << e.where << ": " << e.text;
        log += e.text + "\r\n";
      } else if (std::regex_match(e.text, toolLine)) {
        types.AddToolLines({e.text}, e.where);
      }
    }
    types.AddLog(log, file);
  }
  EXPECT_GT(json, 0);
  EXPECT_GT(logLines, 0);
  EXPECT_EQ(types.Problems(), "");
}

}  // namespace
