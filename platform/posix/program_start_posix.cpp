// The program's arguments and folder on POSIX.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/program_start.h"

namespace plat {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string ProgramFolder() {
  // Given a null buffer, realpath allocates the result itself, so it has to be freed here once it
  // is copied.
  char* real = realpath("/proc/self/exe", nullptr);
  if (!real) return std::string();
  std::string path = real;
  free(real);
  // Keeps the last slash: "/opt/kit/tool" gives "/opt/kit/".
  return path.substr(0, path.rfind('/') + 1);
}

bool WriteToStarter(const std::string& line) {
  return fwrite(line.data(), 1, line.size(), stdout) == line.size() && fputc('\n', stdout) != EOF &&
         fflush(stdout) == 0;
}

}  // namespace plat
