// Reading the run's log back (run_log.h writes it): one line taken apart,
// and a log's bytes cut into blocks, each from its "start" line on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/log_value.h"

// One line of the log: "YYYY-MM-DD hh:mm:ss", an event word, then fields.
struct LogRecord {
  std::string stamp;
  std::string event;
  LogFields fields;  // values unquoted, in the order written

  // The value of `key`, or "" when the line has no such field.
  std::string Field(const std::string& key) const;
  bool Has(const std::string& key) const;
  // The field as a number; `fallback` when it is missing or not a number.
  std::int64_t Number(const std::string& key, std::int64_t fallback = -1) const;
};

// Takes a line apart (without its line end). False when it is not a
// well-formed line: a stamp, an event word of lower-case letters and '_',
// then fields as ParseLogFields reads them. An earlier version's keys are
// read in today's (record/earlier_keys.h).
bool ParseLogRecord(const std::string& line, LogRecord* record);

// A block: the lines from a "start" line up to the next one; lines that do
// not read (a line a stopped run left unfinished) are left out.
struct LogBlock {
  std::vector<LogRecord> lines;

  const LogRecord& startLine() const { return lines.front(); }
  // The block is kelmdbrestore's, not a run's ("start ... program=kelmdbrestore").
  bool fromRestoreTool() const;
  // The block has its last line: the run that wrote it ended.
  bool ended() const;
  // The last line, when ended().
  const LogRecord& endLine() const { return lines.back(); }
  // The run's number from the first line ("run=42"); 0 when it has none (a
  // block of an older version, or a run locked out by another program).
  std::uint32_t runNumber() const;
  // The first line whose event is `event`, or null.
  const LogRecord* Find(const std::string& event) const;
};

// The blocks of a log's bytes, oldest first; lines before the first start
// line, and a last line without its line end, are left out.
std::vector<LogBlock> ReadLogBlocks(const std::string& bytes);

// Cuts a log into blocks a line at a time (each without its line feed, and
// whether it had one), as ReadLogBlocks cuts its bytes, adding them to
// `blocks`.
class LogBlockReader {
 public:
  explicit LogBlockReader(std::vector<LogBlock>* blocks) : blocks_(blocks) {}
  void TakeLine(const std::string& line, bool ended);

 private:
  std::vector<LogBlock>* blocks_;
  bool started_ = false;  // a start line was read: the lines after it are its block's
};
