/*
 * Builds JSON text by appending to strings, with one escaper for keys and values alike. Whether a
 * text is valid UTF-8 is judged once over the whole of it, and that verdict decides how its bytes
 * from 0x80 up are written. Raw and JsonArray insert their text unescaped, so it must be JSON
 * already.
 */
#include "restoretool/json_text.h"

#include <cstdio>

#include "fileio/utf8_text.h"

namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The bound makes a sequence cut off by the end of the text fail instead of being read past it.
bool IsContinuation(const std::string& s, std::size_t i) { return i < s.size() && (Byte(s[i]) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at `i`, or 0 when it is not one.
std::size_t SequenceAt(const std::string& s, std::size_t i) {
  const unsigned char b = Byte(s[i]);
  if (b < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    code = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    code = b & 0x07;
  } else {
    return 0;  // a continuation byte, C0, C1, F5 and up
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsContinuation(s, i + k)) return 0;
    code = (code << 6) | (Byte(s[i + k]) & 0x3F);
  }
  // Indexed by length, the least code refuses overlong forms that the lead byte lets through: E0
  // 80 80 decodes to 0, under 0x800. ED A0 80 gives the surrogate 0xD800 and F4 90 80 80 gives
  // 0x110000, both refused as well.
  const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string JsonString(const std::string& text) {
  std::string utf8;
  return JsonStringOfBytes(SystemTextAsUtf8(text, &utf8) ? utf8 : text);
}

std::string JsonStringOfBytes(const std::string& bytes) {
  const bool utf8 = IsValidUtf8(bytes);
  std::string out = "\"";
  for (char c : bytes) {
    const unsigned char u = Byte(c);
    // Each continue goes on to the next byte of the loop, past the general rule below.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && !utf8)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

JsonObject& JsonObject::Key(const char* key) {
  // An empty body has no member yet, so commas stand only between members.
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
  return *this;
}

JsonObject& JsonObject::Text(const char* key, const std::string& value) {
  Key(key);
  body_ += JsonString(value);
  return *this;
}

JsonObject& JsonObject::Number(const char* key, std::int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Flag(const char* key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Null(const char* key) {
  Key(key);
  body_ += "null";
  return *this;
}

JsonObject& JsonObject::Raw(const char* key, const std::string& json) {
  Key(key);
  body_ += json;
  return *this;
}

std::string JsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}
