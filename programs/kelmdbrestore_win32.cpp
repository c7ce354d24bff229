// kelmdbrestore on Windows, a console program: the command line and the
// program's folder, as the platform gives them, handed to the tool; what it
// says goes to the console (or wherever the standard output is sent).
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "restoretool/restore_tool.h"
#include "platform/program_start.h"

int main() {
  try {
    std::vector<bool> lossy;
    const std::vector<std::string> args = plat::AllProgramArguments(&lossy);
    const int code = RunRestoreTool(args, plat::ProgramFolder(),
                                    [](const std::string& line) { std::printf("%s\n", line.c_str()); }, lossy);
    return std::fflush(stdout) == 0 ? code : kToolFailed;
  } catch (const std::bad_alloc&) {
    std::fputs("kelmdbrestore: out of memory\n", stdout);
    return kToolFailed;
  }
}
