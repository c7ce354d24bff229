// JSON text for kelmdbrestore's --json output, written by hand: one string
// escaper and a builder of objects, fields in the order added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text the system gave (a path, a log value) as a JSON string, quotes
// included: converted to UTF-8 from the ANSI code page on Windows, taken as
// it is on POSIX (fileio/utf8_text.h), then as JsonStringOfBytes writes it.
// Text that does not convert is written byte by byte.
std::string JsonString(const std::string& text);

// The bytes as a JSON string, quotes included. '"', '\' and control
// characters are escaped. A text that is valid UTF-8 keeps its other bytes
// as they are; in one that is not, every byte from 0x80 up is taken as
// Latin-1 and written "\u00XX", so that the JSON stays valid whatever the
// bytes.
std::string JsonStringOfBytes(const std::string& bytes);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

class JsonObject {
 public:
  JsonObject& Text(const char* key, const std::string& value);
  JsonObject& Number(const char* key, std::int64_t value);
  JsonObject& Flag(const char* key, bool value);
  JsonObject& Null(const char* key);
  // A value that is JSON already: an object, an array.
  JsonObject& Raw(const char* key, const std::string& json);
  std::string text() const { return "{" + body_ + "}"; }

 private:
  JsonObject& Key(const char* key);
  std::string body_;
};

// Values that are JSON already, as an array.
std::string JsonArray(const std::vector<std::string>& items);
