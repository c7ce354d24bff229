// kelmdbconv on Windows: the command line and the program's folder, as the
// platform gives them, handed to the program's entry with the window as the
// steps' frame.
#include <functional>
#include <new>
#include <string>

#include "convert/entry.h"
#include "platform/program_start.h"
#include "platform/win32/convert_dialog.h"

// The entry the C runtime calls in a GUI program, declared as <windows.h>
// declares it, with plain types: the instance (the program's module), the
// previous instance, the command line and how to show the window.
extern "C" int __stdcall WinMain(void* instance, void*, char*, int) {
  // Out of memory before the run could log it: the installer expects 0,
  // and nothing shown.
  try {
    return RunUtility(plat::ProgramArguments(), plat::ProgramFolder(),
                      [instance](const std::function<void()>& steps) { win32::RunInWindow(instance, steps); },
                      [](const std::string& line) { plat::WriteToStarter(line); });
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
