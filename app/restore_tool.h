// kelmdbrestore: puts back what runs of kelmdbconv changed, from what each
// run kept in the runs folder (fileservices/run_store.h).
//
//   kelmdbrestore COMMAND [ARGUMENTS] [--dir DIR]
//
// Each command is a row of the command table (restore_tool.cpp): its name,
// its operands, the flags it takes and the function that carries it out.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fileservices/run_store.h"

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
};

struct ToolCommand {
  const char* name;
  const char* operands;     // for the usage: "[RUN]"
  std::size_t maxOperands;
  const char* flags;        // the flags it takes, blank-separated; "" for none; one
                            // followed by " FILE" takes a value
  const char* summary;      // for the usage, one line
  int (*run)(const ToolArguments& arguments, const ToolOutput& out);
};

// The commands, in the order the usage lists them.
const std::vector<ToolCommand>& ToolCommands();

// The usage text, line by line.
std::vector<std::string> ToolUsage();

// Reads the command line (element 0 the program) and runs its command.
// `programDir` is the folder the program lies in, with its separator.
// Gives the exit code.
// `lossy` marks, by index, the arguments the platform could not give
// exactly (on Windows, a character outside the system's code page, which a
// conversion would replace by another): a folder named by one is refused as
// bad usage rather than taken for another folder.
int RunRestoreTool(const std::vector<std::string>& args, const std::string& programDir, const ToolOutput& out,
                   const std::vector<bool>& lossy = {});
