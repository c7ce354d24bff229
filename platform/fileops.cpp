// The switch between the operating system's table and a test's table.
#include "platform/fileapi.h"

namespace plat {
namespace {
const FileOps* g_installed = nullptr;
}  // namespace

const FileOps& CurrentFileOps() { return g_installed ? *g_installed : SystemFileOps(); }

void InstallFileOps(const FileOps* ops) { g_installed = ops; }

long CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const std::uint64_t x = (std::uint64_t{a->dwHighDateTime} << 32) | a->dwLowDateTime;
  const std::uint64_t y = (std::uint64_t{b->dwHighDateTime} << 32) | b->dwLowDateTime;
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace plat
