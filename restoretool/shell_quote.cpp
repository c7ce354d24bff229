/*
 * Wraps a path in the quotes of one shell or the other, and refuses it, leaving `*quoted`
 * untouched, where the quoting rules cannot carry it.
 */
#include "restoretool/shell_quote.h"

namespace {

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up would compare as negative and pass for controls.
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

bool QuoteForCmd(const std::string& path, std::string* quoted) {
  if (path.empty()) return false;
  for (char c : path)
    if (c == '"' || c == '%' || IsControl(c)) return false;
  // `C:\a\` has one trailing backslash and becomes `"C:\a\\"`; the inner one stays single.
  std::size_t trailing = 0;
  while (trailing < path.size() && path[path.size() - 1 - trailing] == '\\') ++trailing;
  *quoted = "\"" + path + std::string(trailing, '\\') + "\"";
  return true;
}

bool QuoteForPosixShell(const std::string& path, std::string* quoted) {
  if (path.empty()) return false;
  std::string out = "'";
  for (char c : path) {
    if (IsControl(c)) return false;
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  *quoted = out + "'";
  return true;
}

bool QuoteForShell(const std::string& path, std::string* quoted) {
#ifdef _WIN32
  return QuoteForCmd(path, quoted);
#else
  return QuoteForPosixShell(path, quoted);
#endif
}
