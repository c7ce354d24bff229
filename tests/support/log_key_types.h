// One key, one meaning, one type: a reader of the log in the logfmt manner
// gives each key one type. This collects every key=value of the lines it is
// given (log blocks of kelmdbconv and kelmdbrestore, run folders' copies of
// them, the lines kelmdbrestore prints) and says which key appeared with
// two types.
//
// A value is a number (an optional '-' and digits), a path (absolute: a
// drive and '\', "\\", or '/') or text; an empty value has no type. A
// key clashes when it is a number on one line and a path on another, or
// has two types at all, but for the keys of free text (a setting's
// "value", "args", "note", ...).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class LogKeyTypes {
 public:
  // Every line of a log's bytes (stamped lines, CR LF); `where` names it
  // in the problems. Lines that do not parse are passed over (the log
  // check tells of them).
  void AddLog(const std::string& bytes, const std::string& where);
  // Lines without a stamp: an event word, then key=value fields, as
  // kelmdbrestore prints them.
  void AddToolLines(const std::vector<std::string>& lines, const std::string& where);
  // "" when every key had one type, else a line per key that had two, with
  // an example of each.
  std::string Problems() const;

 private:
  void AddBody(const std::string& body, const std::string& where);
  // key -> type -> the first line seen with it
  std::map<std::string, std::map<std::string, std::string>> seen_;
};

// The same over every file whose name is "kelmdbconv.log",
// "kelmdbconv.old.log" or "log" (a run folder's copy of its block) below
// `programDir`, the runs folder included: "" when each key had one type.
std::string LogKeyTypeProblems(const std::string& programDir);
