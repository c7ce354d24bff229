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

std::vector<std::string> AllProgramArguments(std::vector<bool>* lossy) {
  std::vector<std::string> args;
  if (lossy) lossy->clear();
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) {
    // No best fit: a character the code page lacks becomes the default
    // character, and the conversion says so, rather than a look-alike
    // that names another folder.
    // A UTF-8 code page holds every character and takes neither.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    BOOL usedDefault = FALSE;
    if (size > 0)
      WideCharToMultiByte(CP_ACP, flags, argv[i], -1, &narrow[0], size, nullptr, utf8 ? nullptr : &usedDefault);
    narrow.resize(narrow.size() - 1);  // the null
    args.push_back(narrow);
    if (lossy) lossy->push_back(size <= 0 || usedDefault);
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

namespace {

// The handle the starter reads: the standard output where it was
// redirected (a file, a pipe), else the parent's console, attached once.
HANDLE StarterOutput() {
  static HANDLE handle = [] {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return out;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }();
  return handle;
}

}  // namespace

bool WriteToStarter(const std::string& line) {
  const HANDLE out = StarterOutput();
  if (out == INVALID_HANDLE_VALUE) return true;  // nobody to tell
  const std::string text = line + "\r\n";
  DWORD written = 0;
  return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace plat
