#include "tests/support/log_key_types.h"

#include <cctype>

#include "tests/support/run_log_check.h"
#include "tests/support/temp_dir.h"

namespace {

// Keys whose values are free text, which may be digits alone or a path
// (the arguments as given, "3"; a setting's value, "EUROPE" or a folder; a
// note), though never a number on one line and a path on another.
const std::set<std::string> kTextKeys = {"args", "value", "note", "check", "error_text", "version", "why"};

// Keys that hold a path, always absolute: a relative name under one is a
// problem even where the key has no other type.
const std::set<std::string> kPathKeys = {"detail_path", "program_dir", "shipped", "from", "to", "reference"};

std::string TypeOf(const std::string& value) {
  if (value.empty()) return "";
  std::size_t digits = value[0] == '-' ? 1 : 0;
  if (digits < value.size() && value.find_first_not_of("0123456789", digits) == std::string::npos) return "number";
  if (value == "yes" || value == "no") return "flag";
  if (value[0] == '/' || value.compare(0, 2, "\\\\") == 0 ||
      (value.size() > 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':' && value[2] == '\\'))
    return "path";
  return "text";
}

bool Clash(const std::string& key, std::map<std::string, std::string> types) {
  if (kPathKeys.count(key)) return types.size() > 1 || !types.count("path");
  // A JSON list or object holds what a line gives as text or counts (the
  // names a merge carried, "a, b and 3 more"; changes=30): only values
  // are held to one type.
  types.erase("list");
  types.erase("object");
  if (types.size() < 2) return false;
  if (types.count("number") && types.count("path")) return true;
  return !kTextKeys.count(key);
}

// The members of a JSON text, each with the type of its value: a number, a
// flag (true, false), a string typed as a log value is (its escapes read),
// a list or an object (whose members are walked too); null has none. The
// text is taken as well-formed (the schema check reads it strictly).
class JsonMembers {
 public:
  explicit JsonMembers(const std::string& text) : t_(text) {}
  std::vector<std::pair<std::string, std::string>> Read() {
    Value();
    return members_;
  }

 private:
  void Blanks() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  std::string String() {
    std::string out;
    ++p_;  // the quote
    while (p_ < t_.size() && t_[p_] != '"') {
      char c = t_[p_++];
      if (c == '\\' && p_ < t_.size()) {
        const char e = t_[p_++];
        if (e == 'u') {
          p_ += 4;
          c = '?';
        } else {
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
        }
      }
      out += c;
    }
    ++p_;
    return out;
  }
  // The type of the value at p_, having read it.
  std::string Value() {
    Blanks();
    if (p_ >= t_.size()) return "";
    const char c = t_[p_];
    if (c == '"') return TypeOf(String());
    if (c == '{') {
      ++p_;
      for (Blanks(); p_ < t_.size() && t_[p_] != '}'; Blanks()) {
        if (t_[p_] == ',') {
          ++p_;
          continue;
        }
        const std::string key = String();
        Blanks();
        ++p_;  // the colon
        const std::string type = Value();
        if (!type.empty()) members_.push_back({key, type});
      }
      ++p_;
      return "object";
    }
    if (c == '[') {
      ++p_;
      for (Blanks(); p_ < t_.size() && t_[p_] != ']'; Blanks()) {
        if (t_[p_] == ',') ++p_;
        else Value();
      }
      ++p_;
      return "list";
    }
    const std::size_t start = p_;
    while (p_ < t_.size() && std::string(",]} \t\r\n").find(t_[p_]) == std::string::npos) ++p_;
    const std::string word = t_.substr(start, p_ - start);
    if (word == "true" || word == "false") return "flag";
    if (word == "null") return "";
    return "number";
  }

  const std::string& t_;
  std::size_t p_ = 0;
  std::vector<std::pair<std::string, std::string>> members_;
};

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

void LogKeyTypes::AddJson(const std::string& json, const std::string& where) {
  for (const auto& [key, type] : JsonMembers(json).Read()) {
    auto& example = seen_[key][type];
    if (example.empty()) example = where + ": " + json.substr(0, 200);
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
