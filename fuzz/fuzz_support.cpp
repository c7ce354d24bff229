#include "fuzz/fuzz_support.h"

std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() + 1 < count) {
    const std::size_t sep = all.find("\xff\xfe", start);
    if (sep == std::string::npos) break;
    parts.push_back(all.substr(start, sep - start));
    start = sep + 2;
  }
  parts.push_back(all.substr(start));
  parts.resize(count);
  return parts;
}
