#include "tests/support/log_key_types.h"

#include <cctype>

#include "tests/support/run_log_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Keys whose values are free text, which may be digits alone or a path
// (the arguments as given, "3"; a setting's value, "EUROPE" or a folder; a
// note), though never a number on one line and a path on another.
const std::set<std::string> kTextKeys = {"args", "value", "note", "detail", "check", "error_text", "version"};

std::string TypeOf(const std::string& value) {
  if (value.empty()) return "";
  std::size_t digits = value[0] == '-' ? 1 : 0;
  if (digits < value.size() && value.find_first_not_of("0123456789", digits) == std::string::npos) return "number";
  if (value[0] == '/' || value.compare(0, 2, "\\\\") == 0 ||
      (value.size() > 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':' && value[2] == '\\'))
    return "path";
  return "text";
}

bool Clash(const std::string& key, const std::map<std::string, std::string>& types) {
  if (types.size() < 2) return false;
  if (types.count("number") && types.count("path")) return true;
  return !kTextKeys.count(key);
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

}  // namespace

void LogKeyTypes::AddBody(const std::string& body, const std::string& where) {
  LogLine line;
  if (!ParseLogLine("2000-01-01 00:00:00 " + body, &line)) return;
  for (const auto& [key, value] : line.fields) {
    const std::string type = TypeOf(value);
    if (type.empty()) continue;
    auto& example = seen_[key][type];
    if (example.empty()) example = where + ": " + body;
  }
}

void LogKeyTypes::AddLog(const std::string& bytes, const std::string& where) {
  for (const std::string& line : Lines(bytes)) {
    // The stamp: "YYYY-MM-DD hh:mm:ss ".
    if (line.size() > 20 && line[4] == '-' && line[13] == ':' && line[19] == ' ') AddBody(line.substr(20), where);
  }
}

void LogKeyTypes::AddToolLines(const std::vector<std::string>& lines, const std::string& where) {
  for (const std::string& line : lines) AddBody(line, where);
}

std::string LogKeyTypes::Problems() const {
  std::string problems;
  for (const auto& [key, types] : seen_) {
    if (!Clash(key, types)) continue;
    problems += key + "= has " + std::to_string(types.size()) + " types:";
    for (const auto& [type, example] : types) problems += "\n  " + type + " in " + example;
    problems += "\n";
  }
  return problems;
}

std::string LogKeyTypeProblems(const std::string& programDir) {
  LogKeyTypes types;
  for (const auto& [path, bytes] : FolderSnapshot(programDir)) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool runCopy = name == "log" && path.find("kelmdbconv.runs/") != std::string::npos;
    if (IsRunLogPath(path) || runCopy) types.AddLog(bytes, path);
  }
  return types.Problems();
}
