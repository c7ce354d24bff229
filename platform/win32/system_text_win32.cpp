// Text in the ANSI code page as UTF-8, on Windows.
#include "platform/system_text.h"

#include <windows.h>

namespace plat {

bool AnsiToUtf8(const std::string& text, std::string* utf8) {
  bool ascii = true;
  // Bytes below 0x80 are taken as the same in both encodings. Empty text passes here too, which
  // matters because MultiByteToWideChar fails on a length of 0.
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    *utf8 = text;
    return true;
  }
  const int length = static_cast<int>(text.size());
  // With no buffer the call only measures. The length is explicit, so no terminator is counted or
  // converted.
  const int wideLength = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wideLength <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), length, &wide[0], wideLength) != wideLength)
    return false;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  // Built apart from the caller's string, which stays untouched on failure.
  std::string out(static_cast<std::size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &out[0], size, nullptr, nullptr) != size) return false;
  *utf8 = out;
  return true;
}

}  // namespace plat
