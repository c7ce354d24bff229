/*
 * Reads text as JSON by recursive descent and keeps no values, only the first problem. Value looks
 * at one character and hands over to the method for that kind, and Object and Array call Value
 * again for what they hold. All of them move the shared position p_ and return false on failure,
 * which ends the whole reading.
 */
#include "tests/support/json_check.h"

#include <cctype>

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : t_(text) {}

  std::string Problems() {
    Blanks();
    if (!Value()) return problem_;
    Blanks();
    if (p_ != t_.size()) Fail("text after the value");
    return problem_;
  }

 private:
  bool Fail(const std::string& why) {
    // The first message stays, as it is the one nearest the cause. The number is a byte offset
    // from 0: {"a" 1} gives "at 5: expected ':'".
    if (problem_.empty()) problem_ = "at " + std::to_string(p_) + ": " + why;
    return false;
  }
  void Blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  bool Take(char c) {
    if (p_ < t_.size() && t_[p_] == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Word(const char* w) {
    const std::string word(w);
    // The comparison stops at the end of the text, so a cut-off "tru" fails. In "truex" the word
    // passes, and the caller rejects the "x".
    if (t_.compare(p_, word.size(), word) != 0) return Fail(std::string("expected ") + w);
    p_ += word.size();
    return true;
  }
  bool String() {
    if (!Take('"')) return Fail("expected a string");
    while (p_ < t_.size()) {
      // As an unsigned char, a byte from 0x80 up is not mistaken for a control character below
      // 0x20.
      const unsigned char c = static_cast<unsigned char>(t_[p_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("a control character in a string");
      if (c != '\\') continue;
      // A backslash as the last byte leaves the loop and is reported as an unterminated string.
      if (p_ >= t_.size()) break;
      const char e = t_[p_++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i, ++p_)
          if (p_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[p_]))) return Fail("a bad \\u escape");
      } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
        return Fail("a bad escape");
      }
    }
    return Fail("an unterminated string");
  }
  bool Number() {
    const std::size_t start = p_;
    Take('-');
    // A leading zero stands alone: of "01" only the 0 is taken, and the caller fails on the 1.
    if (Take('0')) {
    } else if (p_ < t_.size() && t_[p_] >= '1' && t_[p_] <= '9') {
      while (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_]))) ++p_;
    } else {
      return Fail("expected a value");
    }
    if (Take('.')) {
      if (p_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[p_]))) return Fail("a bad fraction");
      while (p_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    return p_ > start;
  }
  bool Value() {
    // Bounds the recursion. The outermost value counts as 1, so 64 arrays inside one another pass
    // and a 65th fails.
    if (++depth_ > 64) return Fail("too deep");
    Blanks();
    if (p_ >= t_.size()) return Fail("expected a value");
    bool ok = false;
    switch (t_[p_]) {
      case '{': ok = Object(); break;
      case '[': ok = Array(); break;
      case '"': ok = String(); break;
      case 't': ok = Word("true"); break;
      case 'f': ok = Word("false"); break;
      case 'n': ok = Word("null"); break;
      default: ok = Number(); break;
    }
    --depth_;
    return ok;
  }
  bool Object() {
    Take('{');
    Blanks();
    if (Take('}')) return true;
    for (;;) {
      Blanks();
      if (!String()) return false;
      Blanks();
      if (!Take(':')) return Fail("expected ':'");
      if (!Value()) return false;
      Blanks();
      if (Take('}')) return true;
      // After a comma the loop wants another key, so {"a":1,} fails with "expected a string".
      if (!Take(',')) return Fail("expected ',' or '}'");
    }
  }
  bool Array() {
    Take('[');
    Blanks();
    if (Take(']')) return true;
    for (;;) {
      if (!Value()) return false;
      Blanks();
      if (Take(']')) return true;
      if (!Take(',')) return Fail("expected ',' or ']'");
    }
  }

  // A reference, so the text must outlive the Reader.
  const std::string& t_;
  std::size_t p_ = 0;
  int depth_ = 0;
  std::string problem_;
};

}  // namespace

std::string JsonProblems(const std::string& text) { return Reader(text).Problems(); }
