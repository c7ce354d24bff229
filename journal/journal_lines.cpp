/*
 * Builds and reads the checked text lines that journals are made of. To write one, a caller starts
 * with a type word, appends fields and seals the result; to read, the bytes are split into lines,
 * each is unsealed, its body is parted into type and fields, and the fields are taken in the order
 * written. The reading steps only say whether something reads; their callers decide whether a
 * failure means a torn tail or damage.
 */
#include "journal/journal_lines.h"

namespace {

const char kCheckKey[] = " crc=";
constexpr std::size_t kCheckKeyLength = sizeof kCheckKey - 1;
constexpr std::size_t kCheckDigits = 16;

std::string Hex64(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(kCheckDigits, '0');
  for (std::size_t i = 0; i < kCheckDigits; ++i) text[kCheckDigits - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

std::string CheckOf(const std::string& body) { return Hex64(CheckBytes(body.data(), body.size())); }

}  // namespace

bool UnsealJournalLine(const std::string& line, std::string* body) {
  // The key's 5 bytes, 16 digits and the CR make 22, so a 30-byte line has a body of 8. The line
  // feed must already be cut off.
  const std::size_t sealLength = kCheckKeyLength + kCheckDigits + 1;  // with the CR
  if (line.size() < sealLength || line.back() != '\r') return false;
  const std::size_t bodyLength = line.size() - sealLength;
  if (line.compare(bodyLength, kCheckKeyLength, kCheckKey) != 0) return false;
  *body = line.substr(0, bodyLength);
  // The body is set even when this comparison fails, so it counts only on true. The digits are
  // compared as text, so upper-case hex fails.
  return line.compare(bodyLength + kCheckKeyLength, kCheckDigits, CheckOf(*body)) == 0;
}

void PutJournalField(std::string* line, const char* key, const std::string& value) {
  *line += ' ';
  *line += key;
  *line += '=';
  *line += LogValue(value);
}

std::string SealJournalLine(const std::string& body) { return body + kCheckKey + CheckOf(body) + "\r\n"; }

std::vector<JournalLine> SplitJournalLines(const std::string& bytes) {
  std::vector<JournalLine> lines;
  std::size_t start = 0;
  for (std::size_t number = 1; start < bytes.size(); ++number) {
    const std::size_t lf = bytes.find('\n', start);
    JournalLine line;
    line.number = number;
    line.last = lf == std::string::npos || lf + 1 == bytes.size();
    line.end = lf == std::string::npos ? bytes.size() : lf + 1;
    // A line without its line end is torn, whatever it holds.
    line.sealed = lf != std::string::npos && UnsealJournalLine(bytes.substr(start, lf - start), &line.body);
    if (!line.sealed) line.body.clear();
    lines.push_back(line);
    start = line.end;
  }
  return lines;
}

bool ParseJournalBody(const std::string& body, std::string* type, LogFields* fields) {
  const std::size_t blank = body.find(' ');
  if (blank == std::string::npos) return false;
  *type = body.substr(0, blank);
  return ParseLogFields(body.substr(blank + 1), fields);
}

bool ParseJournalNumber(const std::string& text, std::uint64_t* value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so v cannot wrap: at 1844674407370955161 a last digit of 5 gives
    // the largest 64-bit value, while 6 lowers the bound to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

bool JournalFieldReader::Take(const char* key, std::string* value) {
  // A key that does not match leaves the position alone, so a caller can try another key.
  if (!Next(key)) return false;
  *value = fields_[next_++].second;
  return true;
}

bool JournalFieldReader::TakeNumber(const char* key, std::uint64_t* value) {
  std::string text;
  return Take(key, &text) && ParseJournalNumber(text, value);
}

bool JournalFieldReader::TakeHash(const char* key, ContentHash* hash) {
  std::string text;
  return Take(key, &text) && ParseHashText(text, hash);
}

bool JournalFieldReader::TakeYesNo(const char* key, bool* value) {
  std::string text;
  if (!Take(key, &text) || (text != "yes" && text != "no")) return false;
  *value = text == "yes";
  return true;
}
