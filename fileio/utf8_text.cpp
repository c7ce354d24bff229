/*
 * Hands the conversion to the platform layer and returns its verdict.
 */
#include "fileio/utf8_text.h"

#include "platform/system_text.h"

bool SystemTextAsUtf8(const std::string& text, std::string* utf8) { return plat::AnsiToUtf8(text, utf8); }
