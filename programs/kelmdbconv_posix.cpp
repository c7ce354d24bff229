// kelmdbconv on POSIX: the arguments and the program's folder, as the
// platform gives them, handed to the program's entry. No window: the steps
// run directly.
#include <string>

#include "convert/entry.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  return RunUtility(plat::ProgramArguments(argc, argv), plat::ProgramFolder(), RunWithoutFrame,
                    [](const std::string& line) { plat::WriteToStarter(line); });
}
