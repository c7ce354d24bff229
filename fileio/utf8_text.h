// Text the system gave (a path, a name, a line of the program's own files)
// as UTF-8, for a reader outside the system, such as a JSON parser.
#pragma once

#include <string>

// On Windows converted from the ANSI code page, in which the narrow calls
// give names and the program writes its files; on POSIX, where names are
// bytes, as it is. False when it does not convert (`utf8` is then left as
// it was): the caller keeps the bytes.
bool SystemTextAsUtf8(const std::string& text, std::string* utf8);
