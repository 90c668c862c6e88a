/*
 * Decides in one forward pass whether a text is a single JSON value. The main loop jumps between
 * three states, a value is due, a key is due, or a value has just ended, and keeps the open
 * containers on a heap vector, so deep nesting uses no call stack. The token helpers move one
 * shared cursor forward and report success. A failed helper may leave the cursor anywhere, which
 * is harmless because the first failure refuses the whole text.
 */
#include "records/json_text.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/utf8.hpp"

namespace brennholt::models {
namespace {

constexpr int kEnd = -1;
// Without an exponent, a number of at most this many integer digits is below the largest double.
constexpr std::size_t kSurelyFiniteDigits = 300;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Checker {
 public:
  explicit Checker(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  bool run() {
    // No token starts with 0xEF, so that first byte must begin a complete byte order mark. A
    // partial mark is refused.
    if (at_ < end_ && byte(0) == 0xEF) {
      if (end_ - at_ < 3 || byte(1) != 0xBB || byte(2) != 0xBF) return false;
      at_ += 3;
    }
    std::vector<char> open;  // '{' or '[' of each container being read
  value:
    switch (next()) {
      case '{':
        ++at_;
        // The empty object is settled here because the key state insists on a quote. That also
        // makes a trailing comma, as in {"a":1,}, a refusal.
        if (next() == '}') {
          ++at_;
          goto after_value;
        }
        open.push_back('{');
        goto key;
      case '[':
        ++at_;
        if (next() == ']') {
          ++at_;
          goto after_value;
        }
        open.push_back('[');
        goto value;
      case '"':
        if (!string()) return false;
        goto after_value;
      case 't':
        if (!literal("true")) return false;
        goto after_value;
      case 'f':
        if (!literal("false")) return false;
        goto after_value;
      case 'n':
        if (!literal("null")) return false;
        goto after_value;
      default:
        // The end test comes before the dereference. Empty text and a comma followed by a closing
        // bracket both end here as refusals.
        if (at_ == end_ || !(*at_ == '-' || is_digit(*at_)) || !number()) return false;
        goto after_value;
    }
  key:
    if (next() != '"' || !string() || next() != ':') return false;
    ++at_;
    goto value;
  after_value:
    if (open.empty()) return next() == kEnd;
    {
      const int c = next();
      if (c == ',') {
        ++at_;
        if (open.back() == '{') goto key;
        goto value;
      }
      // The closing bracket must match the innermost open container, so [1} is refused.
      if (c != (open.back() == '{' ? '}' : ']')) return false;
      ++at_;
      open.pop_back();
      goto after_value;
    }
  }

 private:
  // Going through unsigned char keeps bytes from 0x80 up positive, so 0xFF cannot be mistaken for
  // kEnd.
  unsigned byte(std::ptrdiff_t offset) const { return static_cast<unsigned char>(at_[offset]); }

  // The first byte of the next token; kEnd at the end of the text or at a NUL byte, which
  // ends the text for the parser this check follows.
  int next() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    if (at_ == end_ || *at_ == '\0') return kEnd;
    return static_cast<int>(byte(0));
  }

  // What follows the word is not looked at here: in "truex" the word passes and the state after
  // the value refuses the x.
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool digits() {
    if (at_ == end_ || !is_digit(*at_)) return false;
    while (at_ < end_ && is_digit(*at_)) ++at_;
    return true;
  }

  bool number() {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    const char* integer = at_;
    // A leading zero ends the integer part. In "01" the 1 is left over and refused as a stray
    // token.
    if (at_ < end_ && *at_ == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    const auto integer_digits = static_cast<std::size_t>(at_ - integer);
    if (at_ < end_ && *at_ == '.') {
      ++at_;
      if (!digits()) return false;
    }
    bool exponent = false;
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      exponent = true;
      ++at_;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
    }
    // A fraction adds less than one, so only long integers and exponents need the conversion
    // below. 1e999 becomes infinity and is refused, while 1e-999 underflows to a finite value and
    // passes.
    if (!exponent && integer_digits <= kSurelyFiniteDigits) return true;
    // The value the parser reads is strtod's (in the "C" numeric locale the program keeps).
    const std::string token(start, at_);
    return std::isfinite(std::strtod(token.c_str(), nullptr));
  }

  // Four hexadecimal digits after "\u", or -1.
  int code_unit() {
    if (end_ - at_ < 4) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = hex_value(at_[k]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    at_ += 4;
    return value;
  }

  bool escape() {
    ++at_;  // the backslash
    if (at_ == end_) return false;
    switch (*at_++) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u': {
        const int unit = code_unit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
        at_ += 2;
        const int low = code_unit();
        return low >= 0xDC00 && low <= 0xDFFF;
      }
      default:
        return false;
    }
  }

  // One multi-byte UTF-8 character, well formed (no overlong form, surrogate or value past
  // U+10FFFF).
  bool utf8_character() {
    const std::size_t length = utf8_sequence_at(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0).length;
    at_ += length;
    return length != 0;
  }

  bool string() {
    ++at_;  // the opening quote
    // Plain ASCII is skipped in bulk, and only a quote, a backslash, a control byte or a non-ASCII
    // byte stops the scan. A NUL inside a string is a control byte and is refused.
    for (;;) {
      while (at_ < end_ && byte(0) >= 0x20 && byte(0) < 0x80 && *at_ != '"' && *at_ != '\\') ++at_;
      if (at_ == end_) return false;
      if (*at_ == '"') {
        ++at_;
        return true;
      }
      if (*at_ == '\\') {
        if (!escape()) return false;
      } else if (byte(0) < 0x20 || !utf8_character()) {
        return false;
      }
    }
  }

  // Both pointers lead into the caller's text, which must outlive the checker.
  const char* at_;
  const char* end_;
};

}  // namespace

bool is_json_text(std::string_view text) { return Checker(text).run(); }

}  // namespace brennholt::models
