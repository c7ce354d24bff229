// kelmdbrestore on POSIX: the arguments and the program's folder, as the
// platform gives them, handed to the tool; what it says goes to the
// standard output.
#include <cstdio>
#include <new>
#include <string>

#include "restoretool/restore_tool.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  try {
    const int code = RunRestoreTool(plat::ProgramArguments(argc, argv), plat::ProgramFolder(),
                                    [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    return std::fflush(stdout) == 0 ? code : kToolFailed;
  } catch (const std::bad_alloc&) {
    std::fputs("kelmdbrestore: out of memory\n", stdout);
    return kToolFailed;
  }
}
