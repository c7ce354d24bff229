// The Windows error codes that the file layer gives, in words.
#pragma once

#include <cstdint>

// The error of the last failed file operation (as GetLastError gives it).
std::uint32_t LastFileError();

// A short text for an error code: the system's wording, in lower case, for
// the codes the file layer gives; "error" for any other.
const char* ErrorText(std::uint32_t code);
