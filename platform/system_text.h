// Text the system gives the program (names from the narrow-character calls,
// the console tools' arguments) in the encoding a reader outside it takes.
#pragma once

#include <string>

namespace plat {

// The bytes `text`, in the system's ANSI code page, as UTF-8. On Windows
// through MultiByteToWideChar(CP_ACP): false when a byte does not convert
// (a lead byte of a double-byte code page without its trail byte). On
// POSIX names are bytes with no code page: the bytes as they are.
bool AnsiToUtf8(const std::string& text, std::string* utf8);

}  // namespace plat
