// kelmdbrestore: puts back what runs of kelmdbconv changed, from what each
// run kept in the runs folder (journal/run_store.h).
//
//   kelmdbrestore COMMAND [ARGUMENTS] [--dir DIR]
//
// Each command is a row of the command table (restore_tool.cpp): its name,
// its operands, the flags it takes and the function that carries it out.
// The usage is made from it, from the table of the options more than one
// command takes, and from the status codes' table (run_state.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "restoretool/tool_arguments.h"

struct ToolCommand {
  const char* name;
  const char* operands;     // for the usage: "[RUN]"
  std::size_t maxOperands;
  const char* flags;        // the flags it takes, blank-separated; "" for none; one
                            // followed by " FILE" takes a value
  std::string summary;      // for the usage, one line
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
