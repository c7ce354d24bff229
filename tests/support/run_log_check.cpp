#include "tests/support/run_log_check.h"

#include <cctype>

#include "record/log_reading.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The lines of the log, each without its CR LF; `unterminated` is set when
// the last bytes have no line end, `badEnd` when a line ends in LF alone.
std::vector<std::string> SplitLines(const std::string& bytes, bool* unterminated, bool* badEnd) {
  std::vector<std::string> lines;
  *unterminated = false;
  *badEnd = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t feed = bytes.find('\n', pos);
    if (feed == std::string::npos) {
      lines.push_back(bytes.substr(pos));
      *unterminated = true;
      break;
    }
    if (feed == pos || bytes[feed - 1] != '\r') *badEnd = true;
    lines.push_back(bytes.substr(pos, feed > pos && bytes[feed - 1] == '\r' ? feed - 1 - pos : feed - pos));
    pos = feed + 1;
  }
  return lines;
}

// The totals every last line gives, whether or not the block has such
// events.
const char* const kEvents[] = {"installed", "replaced", "merged", "kept", "backed_up", "removed", "created", "skipped"};

// A line about a file names the step that did it.
bool IsFileEvent(const LogLine& line) { return line.Has("step"); }

}  // namespace

bool IsRunLogPath(const std::string& relativePath) {
  const std::string p = Lower(relativePath);
  return p == "kelmdbconv.log" || p == "kelmdbconv.old.log";
}

bool IsRunRecordPath(const std::string& relativePath) {
  const std::string p = Lower(relativePath);
  const std::string runs = "kelmdbconv.runs";
  return IsRunLogPath(p) || p == runs || p.compare(0, runs.size() + 1, runs + "/") == 0;
}


bool ParseLogLine(const std::string& line, LogLine* out) {
  *out = LogLine{};
  return ParseLogRecord(line, out);
}

std::string RunLogProblems(const std::string& bytes, bool lastBlockComplete) {
  bool unterminated = false, badEnd = false;
  const std::vector<std::string> lines = SplitLines(bytes, &unterminated, &badEnd);
  if (badEnd) return "a line ends in a line feed without a carriage return";
  std::vector<LogLine> parsed(lines.size());
  std::vector<bool> ok(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) ok[i] = ParseLogLine(lines[i], &parsed[i]);
  std::size_t lastStart = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool last = i + 1 == lines.size();
    if (!ok[i]) {
      // Only a stopped run's unfinished line: the end of the log, or
      // followed by the next run's first line.
      if (last ? !unterminated && lastBlockComplete : !(ok[i + 1] && parsed[i + 1].event == "start"))
        return "line " + std::to_string(i + 1) + " is not well-formed: " + lines[i];
      continue;
    }
    if (parsed[i].event == "start") lastStart = i;
    else if (lastStart == lines.size()) return "line " + std::to_string(i + 1) + " comes before any start line";
  }
  if (lines.empty()) return lastBlockComplete ? "the log is empty" : "";
  if (!lastBlockComplete) return "";
  if (unterminated) return "the last line has no line end";
  if (lastStart == lines.size()) return "no block";
  if (parsed.back().event != "end" || !ok.back()) return "the last block has no end line";
  const LogLine& end = parsed.back();
  if (parsed[lastStart].Field("program") == "kelmdbrestore") {
    // A restore's block totals its restored and left lines.
    long restored = 0, left = 0;
    for (std::size_t i = lastStart; i + 1 < lines.size(); ++i) {
      if (!ok[i]) return "the last block has an unfinished line";
      restored += parsed[i].event == "restored";
      left += parsed[i].event == "left";
    }
    if (end.Field("restored") != std::to_string(restored) || end.Field("left") != std::to_string(left))
      return "the restore's block counts restored=" + end.Field("restored") + " left=" + end.Field("left") +
             " and has " + std::to_string(restored) + " and " + std::to_string(left);
    return "";
  }
  std::map<std::string, long> counted;
  long events = 0;
  for (std::size_t i = lastStart; i + 1 < lines.size(); ++i) {
    if (!ok[i]) return "the last block has an unfinished line";
    if (IsFileEvent(parsed[i])) ++counted[parsed[i].event], ++events;
  }
  if (end.Field("events") != std::to_string(events))
    return "the last block counts " + end.Field("events") + " events and has " + std::to_string(events);
  for (const char* e : kEvents) counted[e] += 0;
  for (const auto& [e, n] : counted)
    if (end.Field(e) != std::to_string(n))
      return "the last block's total of " + e + " is \"" + end.Field(e) + "\", its lines " + std::to_string(n);
  // The result is made from the fates; each file that waits has its waits
  // line, and each failed operation its skipped line with the error.
  long failed = 0;
  for (std::size_t i = lastStart; i + 1 < lines.size(); ++i)
    failed += parsed[i].event == "skipped" && parsed[i].Has("error");
  const std::string result = end.Field("result");
  const bool clean = counted["waits"] == 0 && failed == 0;
  if (result == "done" && !clean) return "the last block is done with files waiting or an operation failed";
  if (result == "incomplete" &&
      (end.Field("waiting") != std::to_string(counted["waits"]) || end.Field("failed") != std::to_string(failed)))
    return "the last block's end says waiting=" + end.Field("waiting") + " failed=" + end.Field("failed") +
           ", its lines " + std::to_string(counted["waits"]) + " and " + std::to_string(failed);
  return "";
}

std::vector<LogLine> LastRunLogBlock(const std::string& bytes) {
  bool unterminated = false, badEnd = false;
  std::vector<LogLine> block;
  for (const std::string& line : SplitLines(bytes, &unterminated, &badEnd)) {
    LogLine parsed;
    if (!ParseLogLine(line, &parsed)) continue;
    if (parsed.event == "start") block.clear();
    block.push_back(parsed);
  }
  return block;
}
