/*
 * Asks the system for the name, at most twice.
 */
#include "fileio/host_name.h"

#include <vector>

#include "platform/fileapi.h"

std::string HostName() {
  std::vector<char> buffer(256);
  plat::DWORD n = plat::GetComputerNameA(static_cast<plat::DWORD>(buffer.size()), buffer.data());
  // A result that does not fit is the size for the second call.
  if (n >= buffer.size()) {
    buffer.resize(n);
    n = plat::GetComputerNameA(static_cast<plat::DWORD>(buffer.size()), buffer.data());
  }
  return n == 0 || n >= buffer.size() ? std::string() : std::string(buffer.data(), n);
}
