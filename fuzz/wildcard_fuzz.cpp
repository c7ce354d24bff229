// The folder-search pattern matcher against a plain recursive reference.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/wildcard.h"

namespace {

// The recursive definition, with each (pattern, name) suffix pair worked
// out once: without the memo a pattern of many stars takes exponential time.
class Reference {
 public:
  Reference(std::string_view p, std::string_view n) : p_(p), n_(n), memo_((p.size() + 1) * (n.size() + 1), -1) {}

  bool Match(std::size_t i = 0, std::size_t j = 0) {
    signed char& known = memo_[i * (n_.size() + 1) + j];
    if (known < 0) known = Compute(i, j);
    return known != 0;
  }

 private:
  bool Compute(std::size_t i, std::size_t j) {
    if (i == p_.size()) return j == n_.size();
    if (p_[i] == '*') return Match(i + 1, j) || (j < n_.size() && Match(i, j + 1));
    if (j == n_.size()) return false;
    if (p_[i] != '?' && plat::FoldCase(p_[i]) != plat::FoldCase(n_[j])) return false;
    return Match(i + 1, j + 1);
  }

  std::string_view p_, n_;
  std::vector<signed char> memo_;
};

bool Matches(std::string_view p, std::string_view n) { return Reference(p, n).Match(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;  // the reference recurses once per character
  const auto parts = SplitInput(data, size, 2);
  const std::string& pattern = parts[0];
  const std::string& name = parts[1];
  bool expected = Matches(pattern, name);
  if (!expected && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string::npos)
    expected = Matches(std::string_view(pattern).substr(0, pattern.size() - 2), name);
  if (plat::WildcardMatch(pattern, name) != expected) std::abort();
  return 0;
}
