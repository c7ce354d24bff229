// The program on Windows: gathers the command line and the program's folder
// and hands them to the program's entry, with the window as the steps'
// frame.
#include <string>
#include <vector>

#include "app/entry.h"
#include "platform/win32/convert_dialog.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace {

// The program's arguments, split as Windows splits a command line.
std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 0; i < count && i < 3; ++i) {
    // Only digits, signs and white space matter to the reading; any other
    // character ends the number, so it is kept as a plain non-digit.
    std::string narrow;
    for (const wchar_t* p = argv[i]; *p; ++p) narrow += (*p < 0x80) ? static_cast<char>(*p) : '?';
    args.push_back(narrow);
  }
  GlobalFree(argv);
  return args;
}

// The running program's folder with a trailing backslash; "" when it
// cannot be found.
std::string GetProgramDir() {
  char buffer[1000] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) {
    return std::string();
  }
  PathUnquoteSpacesA(buffer);
  PathRemoveFileSpecA(buffer);
  PathAddBackslashA(buffer);
  return buffer;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return RunUtility(CommandLineArguments(), GetProgramDir(),
                    [instance](const std::function<void()>& steps) { win32::RunInWindow(instance, steps); });
}
