// The run's log, as tests and the sample tool read it: which files are the
// log (left out of every comparison of installations, since every run
// appends to it), a parser of its lines, and a check of its shape.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "record/log_reading.h"

// True for "kelmdbconv.log" and "kelmdbconv.old.log" directly in the
// folder a snapshot was taken of (a path relative to it, with '/').
bool IsRunLogPath(const std::string& relativePath);

// True for the log files and for everything in the runs folder
// ("kelmdbconv.runs/..."): what every run adds to, left out of every
// comparison of installations.
bool IsRunRecordPath(const std::string& relativePath);

// A snapshot or a FolderStates map without the log files and the runs
// folder.
template <typename Map>
Map WithoutRunRecords(Map files) {
  for (auto it = files.begin(); it != files.end();) it = IsRunRecordPath(it->first) ? files.erase(it) : std::next(it);
  return files;
}

// One line of the log, taken apart.
// One line of the log, taken apart as the restore tool reads it.
using LogLine = LogRecord;

// Parses a line (without its line end); false when it is not a well-formed
// line: a stamp, an event word, then key=value fields in logfmt.
bool ParseLogLine(const std::string& line, LogLine* out);

// Checks a whole log: every line ends in CR LF, and parses, but for a line
// that a stopped run left unfinished, which the next run's first line must
// follow; a block starts with "start". With `lastBlockComplete`, the last
// block ends with an "end" line whose totals match its lines (a restore's
// block, "start program=kelmdbrestore", its restored and left lines), and
// whose result agrees with its waits lines and its skipped lines with an
// error (`waiting=`, `failed=`). ""
// when the log is well-formed, else what is wrong.
std::string RunLogProblems(const std::string& bytes, bool lastBlockComplete = true);

// The lines of the log's last block (from its last "start" line on).
std::vector<LogLine> LastRunLogBlock(const std::string& bytes);
