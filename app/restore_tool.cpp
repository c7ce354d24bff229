/*
 * Finds the command named by the first argument in a table, sorts the remaining arguments into
 * flags, operands and the program folder, and calls the command's function. The same table
 * supplies the usage text and the limits the arguments are checked against, so a new row is enough
 * to make a command known to both. The command runs only after all checks have passed.
 */
#include "app/restore_tool.h"

#include "app/restore_command.h"
#include "fileservices/full_path.h"

namespace {

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

bool TakesFlag(const ToolCommand& command, const std::string& flag) {
  // The blanks on both sides make only whole words match: "--dry" is not found in " --dry-run ".
  const std::string flags = std::string(" ") + command.flags + " ";
  return flags.find(" " + flag + " ") != std::string::npos;
}

// The folder as a program folder: absolute, ending in a separator.
std::string AsProgramDir(const std::string& dir) {
  // An empty result stays empty, without a separator, so that RunRestoreTool can still recognise
  // it as no folder.
  std::string full = FullPath(dir);
  if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
  return full;
}

int BadUsage(const ToolOutput& out, const std::string& why) {
  out("kelmdbrestore: " + why);
  out("Try 'kelmdbrestore --help'.");
  return kToolBadUsage;
}

}  // namespace

const std::vector<ToolCommand>& ToolCommands() {
  static const std::vector<ToolCommand> commands = {
      {"restore", "[RUN]", 1, "",
       "put back the files of the newest run not yet restored (or of RUN, a run folder's name or number)",
       RestoreCommand},
  };
  // The table is static, so the pointer RunRestoreTool keeps to a row stays valid.
  return commands;
}

std::vector<std::string> ToolUsage() {
  std::vector<std::string> lines = {
      "usage: kelmdbrestore COMMAND [ARGUMENTS] [--dir DIR]",
      "",
      "Puts back the files runs of kelmdbconv changed, as they were before each run,",
      "from what the runs kept in kelmdbconv.runs in the program folder. Runs are",
      "restored newest first.",
      "",
      "commands:",
  };
  for (const ToolCommand& c : ToolCommands()) {
    std::string head = std::string("  ") + c.name + " " + c.operands;
    if (*c.flags) head += std::string(" [") + c.flags + "]";
    lines.push_back(head);
    lines.push_back(std::string("      ") + c.summary);
  }
  const std::vector<std::string> tail = {
      "",
      "options:",
      "  --dir DIR   the program folder (by default the folder kelmdbrestore is in)",
      "  --help      this text",
      "",
      "exit codes: 0 done, 1 done in part (files left as they are), 2 nothing to restore,",
      "3 failed or interrupted (nothing is lost; run it again), 64 bad usage",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

int RunRestoreTool(const std::vector<std::string>& args, const std::string& programDir, const ToolOutput& out) {
  // Help is looked for first and in any position, so it wins over an unknown command or a wrong
  // option.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (IsHelp(args[i])) {
      for (const std::string& line : ToolUsage()) out(line);
      return kToolDone;
    }
  }
  if (args.size() < 2) return BadUsage(out, "no command given");
  const ToolCommand* command = nullptr;
  for (const ToolCommand& c : ToolCommands())
    if (args[1] == c.name) command = &c;
  if (!command) return BadUsage(out, "no such command: " + args[1]);

  ToolArguments a;
  a.args = args;
  a.programDir = programDir;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dir") {
      if (i + 1 == args.size() || args[i + 1].empty()) return BadUsage(out, "--dir needs a folder");
      // The increment consumes the folder, which would otherwise be read as an operand. When --dir
      // is repeated, the last one counts.
      a.programDir = AsProgramDir(args[++i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here; it counts as an operand.
      if (!TakesFlag(*command, arg)) return BadUsage(out, std::string(command->name) + " takes no option " + arg);
      a.flags.insert(arg);
    } else {
      a.operands.push_back(arg);
    }
  }
  if (a.operands.size() > command->maxOperands)
    return BadUsage(out, std::string("too many arguments for ") + command->name);
  // Checked after the options, since --dir can supply the folder when the caller had none.
  if (a.programDir.empty()) {
    out("kelmdbrestore: the program's folder cannot be found; give it with --dir");
    return kToolFailed;
  }
  return command->run(a, out);
}
