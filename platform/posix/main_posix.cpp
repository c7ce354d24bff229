// The program on POSIX: no window. Start-up as on Windows, then the eight
// steps, then exit 0.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "app/start_up.h"

namespace {
std::vector<std::string> g_arguments;
}  // namespace

void ParseCommandLine() { ApplyArguments(g_arguments); }

void GetProgramDir(std::string* dir) {
  dir->clear();
  char* real = realpath("/proc/self/exe", nullptr);
  if (!real) return;
  std::string path = real;
  free(real);
  const std::size_t slash = path.rfind('/');
  *dir = path.substr(0, slash + 1);
}

int main(int argc, char** argv) {
  g_arguments.assign(argv, argv + argc);
  if (StartUp()) RunInstallSteps();
  return 0;
}
