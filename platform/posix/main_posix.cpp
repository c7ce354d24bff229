// The program on POSIX: gathers the arguments and the program's folder and
// hands them to the program's entry. No window: the steps run directly.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/entry.h"

namespace {

// The running program's folder with a trailing separator; "" when it cannot
// be found.
std::string GetProgramDir() {
  char* real = realpath("/proc/self/exe", nullptr);
  if (!real) return std::string();
  std::string path = real;
  free(real);
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  return RunUtility(std::vector<std::string>(argv, argv + argc), GetProgramDir(), RunWithoutFrame);
}
