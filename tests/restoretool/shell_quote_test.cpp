// The `get=` command a person pastes into a shell: each path quoted by the
// rule of the platform's shell, or, where no quoting keeps it as it is, no
// command at all. Both rules are tested on either platform; each against
// the real thing where it runs: the POSIX shell on Linux, Windows'
// splitting of a command line under Windows.
#include "restoretool/shell_quote.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "fileio/full_path.h"
#include "fileio/log_value.h"
#include "restoretool/restore_command.h"
#include "tests/support/hand_run.h"
#include "tests/support/restore_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kRefused = nullptr;

struct Case {
  const char* what;
  std::string path;
  const char* cmd;    // the quoted path for cmd; kRefused when it cannot be
  const char* posix;  // the quoted path for a POSIX shell; kRefused when it cannot be
};

const Case kCases[] = {
    {"a plain path", "C:\\Data\\combos.xml", "\"C:\\Data\\combos.xml\"", "'C:\\Data\\combos.xml'"},
    {"a blank", "C:\\Program Files\\KELM 2D\\a.fil", "\"C:\\Program Files\\KELM 2D\\a.fil\"",
     "'C:\\Program Files\\KELM 2D\\a.fil'"},
    {"cmd's command separators and escape", "C:\\R&D\\a|b<c>d^e(f)g;h,i=j.xml", "\"C:\\R&D\\a|b<c>d^e(f)g;h,i=j.xml\"",
     "'C:\\R&D\\a|b<c>d^e(f)g;h,i=j.xml'"},
    {"a POSIX shell's expansions", "/home/u/$HOME `id` $(id) *.fil ~ !x {a,b}", "\"/home/u/$HOME `id` $(id) *.fil ~ !x {a,b}\"",
     "'/home/u/$HOME `id` $(id) *.fil ~ !x {a,b}'"},
    {"a single quote", "/data/it's/a.fil", "\"/data/it's/a.fil\"", "'/data/it'\\''s/a.fil'"},
    {"single quotes at both ends", "'a'", "\"'a'\"", "''\\''a'\\'''"},
    {"backslashes inside stay single", "\\\\server\\share\\a.fil", "\"\\\\server\\share\\a.fil\"",
     "'\\\\server\\share\\a.fil'"},
    {"backslashes before the closing quote are doubled for Windows", "C:\\Data\\\\", "\"C:\\Data\\\\\\\\\"",
     "'C:\\Data\\\\'"},
    {"bytes of the ANSI code page", "C:\\Listen\x80\\M\xfcller.fil", "\"C:\\Listen\x80\\M\xfcller.fil\"",
     "'C:\\Listen\x80\\M\xfcller.fil'"},
    {"a percent sign: cmd expands %NAME% even in quotes", "C:\\100%\\%PATH%.fil", kRefused, "'C:\\100%\\%PATH%.fil'"},
    {"a double quote: it would end cmd's quotes", "/data/say \"hi\".fil", kRefused, "'/data/say \"hi\".fil'"},
    {"a line break", "/data/a\nrm -rf x", kRefused, kRefused},
    {"a carriage return", "/data/a\r.fil", kRefused, kRefused},
    {"an escape character", "/data/\x1b[2J.fil", kRefused, kRefused},
    {"a delete character", "/data/a\x7f.fil", kRefused, kRefused},
    {"nothing", "", kRefused, kRefused},
};

TEST(ShellQuote, EachPathIsQuotedForEachShellOrRefused) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string cmd = "untouched", posix = "untouched";
    EXPECT_EQ(QuoteForCmd(c.path, &cmd), c.cmd != kRefused);
    EXPECT_EQ(QuoteForPosixShell(c.path, &posix), c.posix != kRefused);
    EXPECT_EQ(cmd, c.cmd != kRefused ? c.cmd : "untouched");
    EXPECT_EQ(posix, c.posix != kRefused ? c.posix : "untouched");
  }
}

#ifndef _WIN32
// The words a POSIX shell makes of the command line `line`, as it would if
// it were typed.
std::vector<std::string> CommandWords(const std::string& line) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const std::string script = "set -- " + line + "\nfor word; do printf '%s\\0' \"$word\"; done";
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::vector<std::string> words;
  for (std::size_t at = 0, nul; (nul = bytes.find('\0', at)) != std::string::npos; at = nul + 1)
    words.push_back(bytes.substr(at, nul - at));
  return words;
}
#else
// The arguments Windows makes of the command line `line`, as kelmdbrestore
// gets them: back in the ANSI code page.
std::vector<std::string> CommandWords(const std::string& line) {
  const int size = MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, line.c_str(), -1, &wide[0], size);
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &count);
  std::vector<std::string> words;
  for (int i = 0; argv && i < count; ++i) {
    const int n = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, argv[i], -1, &word[0], n, nullptr, nullptr);
    word.resize(word.size() - 1);
    words.push_back(word);
  }
  if (argv) LocalFree(argv);
  return words;
}
#endif

// On Linux the shell itself splits the line; on Windows, where cmd hands
// the quotes on, the program's own splitting of its command line does.
TEST(ShellQuote, EachQuotedPathComesBackAsItIs) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string quoted;
    if (!QuoteForShell(c.path, &quoted)) continue;
    EXPECT_EQ(CommandWords("kelmdbrestore get 1 " + quoted),
              (std::vector<std::string>{"kelmdbrestore", "get", "1", c.path}));
  }
}

// The restore's `left` line hands the command over for a file in a folder
// whose name a shell would split or expand; pasted, it gets the file's
// bytes from before the run. A path no quoting keeps gets no command.
TEST(ShellQuote, TheRestoresGetCommandGetsTheFileWhenPasted) {
  const TempDir dir;
  const RestoreSite site(dir / "");
  const std::string folder = site.data("R&D it's $HOME;x");
  MakeDirectory(folder);
  const std::string file = folder + "/combos.xml";
  WriteBytes(file, "before the run");
  {
    HandRun run(site.prog(), 1);
    run.Write(file, "the run's", JournalAction::kReplaced);
  }
  WriteBytes(file, "the user's since");
  std::string said;
  ASSERT_EQ(site.Tool({"restore"}, &said), 1) << said;
  std::string get;
  for (std::size_t at = 0, lf; (lf = said.find('\n', at)) != std::string::npos; at = lf + 1) {
    LogFields fields;
    const std::string line = said.substr(at, lf - at);
    if (line.rfind("left ", 0) != 0 || !ParseLogFields(line.substr(5), &fields)) continue;
    for (const auto& [key, value] : fields)
      if (key == "get") get = value;
  }
  ASSERT_FALSE(get.empty()) << said;
  std::string quoted;
  ASSERT_TRUE(QuoteForShell(FullPath(file), &quoted));
  EXPECT_EQ(get, "kelmdbrestore get 1 " + quoted);
  std::vector<std::string> words = CommandWords(get);
  ASSERT_EQ(words.size(), 4u) << get;
  words.erase(words.begin());
  EXPECT_EQ(site.Tool(words, &said), 0) << said;
  EXPECT_EQ(ReadBytes(folder + "/combos.before-run-1.xml"), "before the run");
  EXPECT_EQ(ReadBytes(file), "the user's since");

  // Where no quoting keeps the path, there is no command.
  EXPECT_EQ(GetCommandText("000001-20261217-091402", "/data/a\nb.fil"), "");
#ifdef _WIN32
  EXPECT_EQ(GetCommandText("000001-20261217-091402", "C:\\data\\%PATH%.fil"), "");
#endif
}

}  // namespace
