/*
 * Turns the tool's command line into a call of one command, and writes the help text. The table in
 * ToolCommands drives both: RunCommand looks up the command there, sorts the words after it into
 * operands, flags and values by the command's flags text, and hands them to its function, while
 * ToolUsage prints the same rows. RunRestoreTool wraps this so that running out of memory ends in
 * an exit code instead of an exception.
 */
#include "restoretool/restore_tool.h"

#include <new>

#include "restoretool/diff_command.h"
#include "restoretool/file_history_command.h"
#include "restoretool/history_commands.h"
#include "restoretool/restore_command.h"
#include "restoretool/salvage_command.h"
#include "restoretool/take_command.h"
#include "restoretool/run_status.h"
#include "fileio/full_path.h"
#include "record/help_words.h"

namespace {

// Both sides are padded with spaces so that whole words alone match: --dry is not found in
// --dry-run, and the first and last flags of the text are found like the others.
bool TakesFlag(const ToolCommand& command, const std::string& flag) {
  const std::string flags = std::string(" ") + command.flags + " ";
  return flags.find(" " + flag + " ") != std::string::npos;
}

// A flag's value as the command's flags name it: a word after it that begins
// with a capital ("FILE", "NEWNAME", "OLD[=NEW]"); "" for a flag without a
// value.
bool IsValueName(const std::string& word) { return !word.empty() && word[0] >= 'A' && word[0] <= 'Z'; }
std::string ValueNameOf(const ToolCommand& command, const std::string& flag) {
  const std::string flags = std::string(" ") + command.flags + " ";
  const std::size_t at = flags.find(" " + flag + " ");
  if (at == std::string::npos) return "";
  // Skips the space before the flag, the flag and the space after it. For --to in "--to FILE" the
  // match is at 0 and the flag has 4 characters, so the next word starts at 6. For the last flag
  // this is exactly the end of the padded text, where substr still works and gives an empty word,
  // that is, no value.
  const std::size_t from = at + flag.size() + 2;
  const std::string next = flags.substr(from, flags.find(' ', from) - from);
  return IsValueName(next) ? next : "";
}

// The folder as a program folder: absolute, ending in a separator.
std::string AsProgramDir(const std::string& dir) {
  std::string full = FullPath(dir);
  if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
  return full;
}

int BadUsage(const ToolOutput& out, const std::string& why) {
  out("kelmdbrestore: " + why);
  out("Try 'kelmdbrestore --help'.");
  return kToolBadUsage;
}

// The status codes as the usage gives them: "0 done, 1 incomplete, 2 none,
// 3 interrupted, running, stopped or restore_stopped, 4 restored, 5
// partly_restored".
std::string StatusCodesText() {
  std::string text;
  for (const StatusExitCode& row : StatusExitCodes()) {
    if (!text.empty()) text += ", ";
    text += std::to_string(row.code) + " ";
    for (std::size_t i = 0; i < row.states.size(); ++i) {
      // The last state is joined with "or" and those before it with commas, so three read "a, b or
      // c"; a single state gets neither.
      if (i > 0) text += i + 1 == row.states.size() ? " or " : ", ";
      text += RunStateWord(row.states[i]);
    }
  }
  return text;
}

// An option that more than one command takes, as the usage explains it,
// after the commands that take it (from the command table).
struct SharedOption {
  const char* flag;
  std::vector<const char*> lines;
};

const SharedOption kSharedOptions[] = {
    {"--json", {"one JSON object, with a \"schema\" number"}},
    {"--trust-runs-folder",
     {"act on a run folder that others than the", "program folder's owner and administrators may write, once you",
      "have checked what it holds (without it they refuse, exit 3)"}},
};

// The usage's lines of an option: "  --json      (status, list, show) one
// JSON object, ...", its further lines below the first's text.
std::vector<std::string> OptionLines(const SharedOption& option) {
  const std::string indent(14, ' ');
  std::string takers;
  for (const ToolCommand& c : ToolCommands()) {
    if (!TakesFlag(c, option.flag)) continue;
    takers += (takers.empty() ? "" : ", ") + std::string(c.name);
  }
  std::string head = std::string("  ") + option.flag;
  // Fills the option up to column 14, where the further lines begin. "  --json" has 8 characters
  // and gets 6 spaces; "  --trust-runs-folder" has 21, is past the column already and gets 2, so
  // that it never runs into its text.
  head += std::string(head.size() + 2 < indent.size() ? indent.size() - head.size() : 2, ' ');
  std::vector<std::string> lines = {head + "(" + takers + ") " + option.lines.front()};
  for (std::size_t i = 1; i < option.lines.size(); ++i) lines.push_back(indent + option.lines[i]);
  return lines;
}

}  // namespace

// Built on the first call and kept until the program ends, so references and pointers into it stay
// good. The flags text is read by the parser as well as printed: its words are parted by single
// spaces, and a word that begins with a capital is the value of the flag before it. The number is
// the most operands allowed; a command that needs a least number checks that itself, as GetCommand
// does.
const std::vector<ToolCommand>& ToolCommands() {
  static const std::vector<ToolCommand> commands = {
      {"status", "", 0, "--json", "the last run's result: " + StatusCodesText(), StatusCommand},
      {"list", "", 0, "--json", "the kept runs, newest first (2 when there are none, 3 while a run is at work)",
       ListCommand},
      {"show", "[RUN]", 1, "--json",
       "what a run (the newest, or RUN) did to each file, whether each can be put back, and what waits",
       ShowCommand},
      {"restore", "[RUN]", 1, "--dry-run --moved-from OLD[=NEW] --trust-runs-folder",
       "put back the files of the newest run not yet restored (or of RUN, a run folder's name or number);"
       " --dry-run says what it would do and changes nothing; --moved-from OLD (RUN named) takes RUN's paths"
       " under OLD, the program folder it was made in, as under this one, and OLD=NEW (repeatable) a folder"
       " of its elsewhere",
       RestoreCommand},
      {"get", "RUN PATH", 2, "--to FILE --trust-runs-folder",
       "write PATH's bytes from before RUN, checked, to FILE (by default beside PATH as"
       " NAME.before-run-N.EXT); never overwrites a file",
       GetCommand},
      {"history", "PATH", 1, "--json",
       "every version of PATH the installation still keeps, newest first: the file now, its copy from before each"
       " kept run, the backups beside it; each with its size, hash, time and the command that hands it back",
       HistoryCommand},
      {"diff", "RUN PATH [NAME...]", 1000, "--json --trust-runs-folder",
       "what RUN did to each record of PATH (a shape database or library): superseded, differing, dropped,"
       " carried and new records, each changed field with its value before and after; NAME... narrows",
       DiffCommand},
      {"take", "RUN PATH NAME...", 1000, "--as NEWNAME --dry-run --trust-runs-folder",
       "put the records NAME... of PATH (a shape database or library) back as they were before RUN, into PATH as"
       " it is now; a record changed since RUN is left. --as adds the one record under NEWNAME instead, beside"
       " the shipped one. A run of its own: restore puts it back. --dry-run says what it would do",
       TakeCommand},
      {"salvage", "PATH", 1, "--to FILE",
       "write the records of a malformed shape database or library that still read whole to FILE (by default"
       " beside PATH as NAME.salvaged.EXT); never overwrites a file and never changes PATH",
       SalvageCommand},
  };
  return commands;
}

std::vector<std::string> ToolUsage() {
  std::vector<std::string> lines = {
      "usage: kelmdbrestore COMMAND [ARGUMENTS] [--dir DIR]",
      "",
      "Tells what the runs of kelmdbconv did, and puts back the files they changed,",
      "as they were before each run, from what the runs kept in kelmdbconv.runs in",
      "the program folder. Runs are restored newest first.",
      "",
      "commands:",
  };
  for (const ToolCommand& c : ToolCommands()) {
    std::string head = std::string("  ") + c.name;
    if (*c.operands) head += std::string(" ") + c.operands;
    // Each flag in brackets of its own, with its value's name.
    std::string flag;
    // Goes on to the closing NUL, so that the last word is written out like the others. A value's
    // name is put inside the bracket just closed: after --to the head ends in "[--to]", and FILE
    // makes it "[--to FILE]". A value's name must therefore follow its flag in the table.
    for (const char* f = c.flags;; ++f) {
      if (*f != ' ' && *f != '\0') {
        flag += *f;
        continue;
      }
      if (IsValueName(flag)) head.insert(head.size() - 1, " " + flag);
      else if (!flag.empty()) head += " [" + flag + "]";
      flag.clear();
      if (*f == '\0') break;
    }
    lines.push_back(head);
    lines.push_back("      " + c.summary);
  }
  const std::vector<std::string> options = {
      "",
      "options:",
      "  --dir DIR   the program folder (by default the folder kelmdbrestore is in)",
      "  --help      this text",
      "",
  };
  lines.insert(lines.end(), options.begin(), options.end());
  for (const SharedOption& option : kSharedOptions) {
    const std::vector<std::string> explained = OptionLines(option);
    lines.insert(lines.end(), explained.begin(), explained.end());
  }
  const std::vector<std::string> tail = {
      "",
      "exit codes of restore: 0 done, 1 done in part (files left as they are), 2 nothing",
      "to restore, 3 failed or interrupted (nothing is lost; run it again), or the run",
      "was made in another program folder (nothing is changed; restore it there, or",
      "name the move with --moved-from); of take: 0 taken, 1 a record left (changed",
      "since the run), 2 nothing to take, 3 failed or another program at work (nothing",
      "is changed), 64 refused (a name with no record before the run, a NEWNAME taken",
      "or too long); of every command: 64 bad usage",
  };
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

namespace {

int RunCommand(const std::vector<std::string>& args, const std::string& programDir, const ToolOutput& out,
               const std::vector<bool>& lossy) {
  // A help word anywhere after the program's name wins over all else, even over an unknown command
  // or where an option's value is due, and no command is run.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (IsHelpWord(args[i])) {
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
      if (i + 1 < lossy.size() && lossy[i + 1])
        return BadUsage(out, "--dir names a folder with a character the system's code page cannot hold (it would "
                             "name another folder): give it by a name without that character, e.g. its short name");
      a.programDir = AsProgramDir(args[++i]);
    } else if (const std::string value = ValueNameOf(*command, arg); !value.empty()) {
      if (i + 1 == args.size() || args[i + 1].empty())
        return BadUsage(out, arg + " needs " + (value == "FILE" ? std::string("a file") : value));
      // An option given twice keeps its last value here and each of them, in order, in allValues,
      // which is what lets --moved-from be repeated.
      a.values[arg] = args[++i];
      a.allValues[arg].push_back(args[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      if (!TakesFlag(*command, arg)) return BadUsage(out, std::string(command->name) + " takes no option " + arg);
      a.flags.insert(arg);
    } else {
      a.operands.push_back(arg);
    }
  }
  if (a.operands.size() > command->maxOperands)
    return BadUsage(out, std::string("too many arguments for ") + command->name);
  // Checked after the options are read, since --dir can supply a folder the caller could not find.
  if (a.programDir.empty()) {
    out("kelmdbrestore: the program's folder cannot be found; give it with --dir");
    return kToolFailed;
  }
  return command->run(a, out);
}

}  // namespace

int RunRestoreTool(const std::vector<std::string>& args, const std::string& programDir, const ToolOutput& out,
                   const std::vector<bool>& lossy) {
  try {
    return RunCommand(args, programDir, out, lossy);
  } catch (const std::bad_alloc&) {
    // Every step of a restore is in its journal before the next: one
    // stopped here is taken up again by the next.
    try {
      // The message is itself a string that has to be allocated, so writing it can fail in the
      // same way. It is then dropped, and the exit code alone tells of the failure.
      out("kelmdbrestore: out of memory: the command stopped where it was (a restore stopped this way goes on where "
          "it stopped when run again)");
    } catch (const std::bad_alloc&) {
    }
    return kToolFailed;
  }
}
