/*
 * Reads a log from single lines up to blocks. ParseLogRecord splits and checks one line,
 * LogBlockReader starts a block at each start event and adds later records to it, and
 * ReadLogBlocks feeds it a whole buffer. A line that does not parse is dropped without ending its
 * block.
 */
#include "record/log_reading.h"

#include "fileio/line_reader.h"
#include "record/earlier_keys.h"
#include "record/words.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsStamp(const std::string& s) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd";
  // sizeof counts the closing null, so the length compared is 19.
  if (s.size() != sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (kShape[i] == 'd' ? !IsDigit(s[i]) : s[i] != kShape[i]) return false;
  return true;
}

bool IsEventWord(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  return true;
}

}  // namespace

std::string LogRecord::Field(const std::string& key) const {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return "";
}

bool LogRecord::Has(const std::string& key) const {
  for (const auto& [k, v] : fields)
    if (k == key) return true;
  return false;
}

std::int64_t LogRecord::Number(const std::string& key, std::int64_t fallback) const {
  const std::string text = Field(key);
  // Eighteen digits always fit in 64 signed bits, so the loop below cannot overflow. A minus sign
  // is not a digit and gives the fallback.
  if (text.empty() || text.size() > 18) return fallback;
  std::int64_t n = 0;
  for (char c : text) {
    if (!IsDigit(c)) return fallback;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool ParseLogRecord(const std::string& line, LogRecord* record) {
  *record = LogRecord{};
  // 21 is the stamp's 19 characters, a space and at least one letter of the event word.
  if (line.size() < 21 || !IsStamp(line.substr(0, 19)) || line[19] != ' ') return false;
  const std::size_t wordEnd = line.find(' ', 20);
  LogRecord read;
  read.stamp = line.substr(0, 19);
  read.event = line.substr(20, wordEnd == std::string::npos ? std::string::npos : wordEnd - 20);
  if (!IsEventWord(read.event)) return false;
  if (wordEnd != std::string::npos && !ParseLogFields(line.substr(wordEnd + 1), &read.fields)) return false;
  ReadEarlierKeys(&read.fields);
  *record = std::move(read);
  return true;
}

bool LogBlock::fromRestoreTool() const { return !lines.empty() && startLine().Field(kKeyProgram) == kRestoreToolName; }

bool LogBlock::ended() const { return !lines.empty() && lines.back().event == kEventEnd; }

std::uint32_t LogBlock::runNumber() const {
  if (lines.empty()) return 0;
  const std::int64_t n = startLine().Number(kKeyRun, 0);
  // The range is checked before the cast, or 4294967297 would wrap to run 1.
  return n > 0 && n <= 0xFFFFFFFFll ? static_cast<std::uint32_t>(n) : 0;
}

const LogRecord* LogBlock::Find(const std::string& event) const {
  for (const LogRecord& line : lines)
    if (line.event == event) return &line;
  return nullptr;
}

void LogBlockReader::TakeLine(const std::string& line, bool ended) {
  // A last line without its line end was cut short: it is not read.
  if (!ended) return;
  // The line feed is already gone, but the CR before it would otherwise end up in the last field
  // or event word.
  const std::size_t end = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
  LogRecord record;
  if (!ParseLogRecord(line.substr(0, end), &record)) return;
  if (record.event == kEventStart) {
    blocks_->emplace_back();
    started_ = true;
  }
  // The caller's vector may already hold blocks; started_ keeps lines before this reader's first
  // start line from joining the last of them.
  if (started_) blocks_->back().lines.push_back(std::move(record));
}

std::vector<LogBlock> ReadLogBlocks(const std::string& bytes) {
  std::vector<LogBlock> blocks;
  LogBlockReader reader(&blocks);
  ForEachLine(bytes, [&](const std::string& line, bool ended) { reader.TakeLine(line, ended); });
  return blocks;
}
