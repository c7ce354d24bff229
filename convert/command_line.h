// The command line: argument 1 the region index, argument 2 the reset flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandArguments {
  std::int32_t regionIndex = 0;
  std::int32_t resetRegionDefaults = 0;
};

// Reads the two numbers from an argument vector whose element 0 is the
// program itself (the platform gathers it: the Windows build splits the wide
// command line, the POSIX build takes main's argv). Missing arguments give
// 0; arguments after the second are ignored.
CommandArguments ParseCommandLine(const std::vector<std::string>& args);

// True when the first argument asks for the usage (record/help_words.h:
// "--help", "-h", "/?" or "-?"): the program then prints UtilityUsage() and changes nothing. Every
// other argument keeps its reading (text without leading digits is 0).
bool AsksForUsage(const std::vector<std::string>& args);

// The usage text, a line an element.
std::vector<std::string> UtilityUsage();

// Reads text as a decimal integer in the manner of atoi: leading white space,
// an optional sign, then digits up to the first other character; no digits
// give 0. A value beyond the int32 range gives INT32_MAX or INT32_MIN rather
// than an undefined result.
std::int32_t ReadDecimalArgument(const std::string& text);
