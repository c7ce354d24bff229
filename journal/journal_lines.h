// The line form the journals share: logfmt fields (log_value.h) after a
// type word, then " crc=<16 hex>", the XXH3-64 of the bytes before it, and
// CR LF. A last line that has no line end or fails its check was torn by a
// stop while it was written and reads as not written; any other line that
// fails makes the journal damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/content_hash.h"
#include "fileio/log_value.h"

// Adds " key=value" to a line being built.
void PutJournalField(std::string* line, const char* key, const std::string& value);

// The line with its check and CR LF.
std::string SealJournalLine(const std::string& body);

// One line of a journal's bytes, as split.
struct JournalLine {
  std::size_t number = 0;  // from 1
  bool last = false;       // nothing follows it
  bool sealed = false;     // it has its line end and passes its check
  std::string body;        // the text before " crc=", when sealed
  std::size_t end = 0;     // the offset just past it
};

std::vector<JournalLine> SplitJournalLines(const std::string& bytes);

// The body of one line as read, without its line feed (before " crc="):
// false when it has no CR before its line feed or fails its check.
bool UnsealJournalLine(const std::string& line, std::string* body);

// Parts a sealed line's body into its type word and its fields. False when
// it does not read.
bool ParseJournalBody(const std::string& body, std::string* type, LogFields* fields);

// A decimal number of at most 20 digits, no sign, no leading zero.
bool ParseJournalNumber(const std::string& text, std::uint64_t* value);

// The fields of one line, each to be taken once and in the order written.
class JournalFieldReader {
 public:
  explicit JournalFieldReader(const LogFields& fields) : fields_(fields) {}
  bool Take(const char* key, std::string* value);
  bool TakeNumber(const char* key, std::uint64_t* value);
  bool TakeHash(const char* key, ContentHash* hash);
  bool TakeYesNo(const char* key, bool* value);
  // The next field's key is `key` (it is not taken).
  bool Next(const char* key) const { return next_ < fields_.size() && fields_[next_].first == key; }
  bool AllTaken() const { return next_ == fields_.size(); }

 private:
  const LogFields& fields_;
  std::size_t next_ = 0;
};
