// The program on Windows: start-up, the window that runs the steps, the
// message loop, exit 0. Also the command line and the program directory.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/install_context.h"
#include "app/run_sequence.h"
#include "app/start_up.h"
#include "platform/win32/convert_dialog.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

void ParseCommandLine() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return;
  std::vector<std::string> args;
  for (int i = 0; i < count && i < 3; ++i) {
    // Only digits, signs and white space matter to the reading; any other
    // character ends the number, so it is kept as a plain non-digit.
    std::string narrow;
    for (const wchar_t* p = argv[i]; *p; ++p) narrow += (*p < 0x80) ? static_cast<char>(*p) : '?';
    args.push_back(narrow);
  }
  GlobalFree(argv);
  ApplyArguments(args);
}

void GetProgramDir(std::string* dir) {
  char buffer[1000] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) {
    dir->clear();
    return;
  }
  PathUnquoteSpacesA(buffer);
  PathRemoveFileSpecA(buffer);
  PathAddBackslashA(buffer);
  *dir = buffer;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A run that may change nothing needs no window either.
  if (!StartUp()) return 0;
  win32::CreateWindowResources(instance);
  CreateDialogParamA(instance, "CONVERT_DIALOG", nullptr, reinterpret_cast<DLGPROC>(&win32::ConvertDialogProc), 0);
  if (!win32::StepsRan()) {
    // No window (no desktop, say): the steps run all the same.
    RunInstallSteps();
  }
  // Never wait for a quit message that cannot come.
  if (!win32::QuitPosted()) PostQuitMessage(0);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  win32::DeleteWindowResources();
  return 0;
}
