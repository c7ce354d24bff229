/*
 * Writes values for key=value log lines and reads such lines back into fields. LogValue leaves a
 * plain value bare and quotes the rest with escapes; ParseLogFields undoes this through
 * ReadQuoted, and calls LogValue again to check that a bare value could have been written so.
 */
#include "fileio/log_value.h"

#include <cstdio>

namespace {

bool IsKeyChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted value from the quote at `*pos`; leaves `*pos` past the
// closing quote.
bool ReadQuoted(const std::string& text, std::size_t* pos, std::string* value) {
  // `*pos` moves only on success, while `*value` may already hold part of the text on failure.
  std::size_t p = *pos + 1;
  while (p < text.size()) {
    const char c = text[p++];
    if (c == '"') {
      *pos = p;
      return true;
    }
    if (c != '\\') {
      *value += c;
      continue;
    }
    if (p >= text.size()) return false;
    const char e = text[p++];
    switch (e) {
      case '"': case '\\': *value += e; break;
      case 'n': *value += '\n'; break;
      case 'r': *value += '\r'; break;
      case 't': *value += '\t'; break;
      case 'u': {
        if (p + 4 > text.size()) return false;
        int code = 0;
        for (int i = 0; i < 4; ++i) {
          const int d = HexDigit(text[p + i]);
          if (d < 0) return false;
          code = code * 16 + d;
        }
        if (code > 0xFF) return false;
        *value += static_cast<char>(code);
        p += 4;
        break;
      }
      default: return false;
    }
  }
  return false;
}

}  // namespace

std::string LogValue(const std::string& value) {
  // A backslash alone does not call for quotes: C:\a stays bare, but once a space forces them each
  // backslash is doubled.
  bool quote = value.empty();
  for (char c : value)
    if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) quote = true;
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool ParseLogFields(const std::string& text, LogFields* fields) {
  fields->clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Exactly one space parts two fields: a second one, or one at the end, leaves an empty key and
    // fails below. This also refuses text that follows a closing quote directly.
    if (pos > 0) {
      if (text[pos] != ' ') return false;
      ++pos;
    }
    const std::size_t keyStart = pos;
    while (pos < text.size() && IsKeyChar(text[pos])) ++pos;
    if (pos == keyStart || pos >= text.size() || text[pos] != '=') return false;
    std::string key = text.substr(keyStart, pos - keyStart);
    ++pos;
    std::string value;
    if (pos < text.size() && text[pos] == '"') {
      if (!ReadQuoted(text, &pos, &value)) return false;
    } else {
      const std::size_t end = text.find(' ', pos);
      value = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      // An unquoted value is never empty and never needs quotes.
      if (value.empty() || LogValue(value) != value) return false;
      pos = end == std::string::npos ? text.size() : end;
    }
    // Repeated keys are all added, in order. On a later failure the fields read so far remain in
    // `fields`.
    fields->emplace_back(std::move(key), std::move(value));
  }
  return true;
}
