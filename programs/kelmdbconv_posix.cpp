// kelmdbconv on POSIX: the arguments and the program's folder, as the
// platform gives them, handed to the program's entry. No window: the steps
// run directly.
#include <new>
#include <string>

#include "convert/entry.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  // Out of memory before the run could log it: the installer expects 0,
  // and nothing shown.
  try {
    return RunUtility(plat::ProgramArguments(argc, argv), plat::ProgramFolder(), RunWithoutFrame,
                      [](const std::string& line) { plat::WriteToStarter(line); });
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
