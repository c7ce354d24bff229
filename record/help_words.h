// The words that ask a program for its usage, the same for kelmdbconv and
// kelmdbrestore: "--help", "-h", "/?" and "-?", spelt exactly so.
#pragma once

#include <string>

inline bool IsHelpWord(const std::string& arg) {
  for (const char* word : {"--help", "-h", "/?", "-?"})
    if (arg == word) return true;
  return false;
}
