// The folder-search pattern matcher against a plain recursive reference.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/wildcard.h"

namespace {

bool Reference(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  if (p[0] == '*') return Reference(p.substr(1), n) || (!n.empty() && Reference(p, n.substr(1)));
  if (n.empty()) return false;
  if (p[0] != '?' && plat::FoldCase(p[0]) != plat::FoldCase(n[0])) return false;
  return Reference(p.substr(1), n.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64) return 0;  // the reference is exponential
  const auto parts = SplitInput(data, size, 2);
  const std::string& pattern = parts[0];
  const std::string& name = parts[1];
  bool expected = Reference(pattern, name);
  if (!expected && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string::npos)
    expected = Reference(std::string_view(pattern).substr(0, pattern.size() - 2), name);
  if (plat::WildcardMatch(pattern, name) != expected) std::abort();
  return 0;
}
