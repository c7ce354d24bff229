// One key, one meaning, one type: a reader of the log in the logfmt manner
// gives each key one type. This collects every key=value of the lines it is
// given (log blocks of kelmdbconv and kelmdbrestore, run folders' copies of
// them, the lines kelmdbrestore prints) and says which key appeared with
// two types.
//
// The same for kelmdbrestore's JSON objects: a key is one kind in the log,
// in the lines and in the JSON alike.
//
// A value is a number (an optional '-' and digits; a JSON number), a flag
// (yes or no; JSON's true or false), a path (absolute: a drive and '\',
// "\\", or '/') or text; an empty value (or null) has no type, and a JSON
// list or object is held to nothing (a line gives the names a JSON list
// holds as text, or counts them). A key clashes when it is a number on one
// line and a path on another, or has two types at all, but for the keys of
// free text (a setting's "value", "args", "note", ...). The keys of a path
// (detail_path=, shipped=, ...) are never anything but an absolute path.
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
  // Every member of a JSON text (kelmdbrestore's --json output), nested
  // ones too.
  void AddJson(const std::string& json, const std::string& where);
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
