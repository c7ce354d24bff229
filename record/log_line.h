// One line of the program folder's log: the local date and time, an event
// word, then key=value fields in logfmt (log_value.h), added in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/clock.h"
#include "fileio/file_error.h"
#include "fileio/log_value.h"
#include "record/words.h"

// "YYYY-MM-DD hh:mm:ss".
inline std::string LogStamp(const LocalTime& t) { return LocalTimeText(t); }

// How many names of each kind a merged line lists; the run's record keeps
// them all (result_record.h).
constexpr std::size_t kListedNames = 20;

// A list of names as a merged line gives it: the first kListedNames, ", "
// between them, then " and N more" for the rest of `count`.
std::string ListedNamesText(const std::vector<std::string>& names, std::int64_t count);
// A program's arguments as given, for its start line: those after the
// program's own name, one space between them.
std::string ArgumentsAsGiven(const std::vector<std::string>& args);

// The names such a list gives ("A, B and 6 more" gives A and B).
std::vector<std::string> ListedNamesOf(std::string text);

class RunLogLine {
 public:
  RunLogLine(const LocalTime& when, const char* event) : stamp_(LogStamp(when)), body_(event) {}
  RunLogLine& Field(const char* key, const std::string& value) {
    body_ += ' ';
    body_ += key;
    body_ += '=';
    body_ += LogValue(value);
    return *this;
  }
  RunLogLine& Field(const char* key, const char* value) { return Field(key, std::string(value)); }
  RunLogLine& Field(const char* key, std::int64_t value) { return Field(key, std::to_string(value)); }
  RunLogLine& Error(const FileError& error) {
    Field(kKeyError, static_cast<std::int64_t>(error.code));
    return Field(kKeyErrorText, ErrorText(error));
  }
  // The line as the log has it.
  std::string text() const { return stamp_ + " " + body_; }
  // The line without its stamp: the event word and the fields.
  const std::string& body() const { return body_; }

 private:
  std::string stamp_;
  std::string body_;
};
