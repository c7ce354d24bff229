// What every command of kelmdbrestore is handed and gives back: its
// command line, read; where it says things; its exit codes. The commands
// include this, never the command table (restore_tool.h), which includes
// them.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Where the tool writes what it says: one line at a time, without a line end.
using ToolOutput = std::function<void(const std::string& line)>;

// The tool's exit codes.
constexpr int kToolDone = 0;        // done
constexpr int kToolPartial = 1;     // done in part: files were left as they are
constexpr int kToolNothing = 2;     // nothing to do
constexpr int kToolFailed = 3;      // failed or interrupted; nothing is lost, run it again
constexpr int kToolBadUsage = 64;   // the command line is not understood, or asks what cannot be done

// A command's command line, read.
struct ToolArguments {
  std::vector<std::string> args;  // as given, element 0 the program
  std::string programDir;         // with its separator: --dir's, or the program's own
  std::vector<std::string> operands;
  std::set<std::string> flags;    // those given, of the command's own ("--dry-run")
  std::map<std::string, std::string> values;  // the flags given with a value ("--to" FILE)
  // Every value of each flag given with one, in the order given (a flag
  // that may be given more than once: "--moved-from").
  std::map<std::string, std::vector<std::string>> allValues;
};
