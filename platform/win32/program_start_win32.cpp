// The program's arguments and folder on Windows.
#include <string>
#include <vector>

#include "platform/program_start.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace plat {

std::vector<std::string> ProgramArguments() {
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

std::vector<std::string> AllProgramArguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_ACP, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, argv[i], -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);  // the null
    args.push_back(narrow);
  }
  GlobalFree(argv);
  return args;
}

std::string ProgramFolder() {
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

}  // namespace plat
