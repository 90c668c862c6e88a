/*
 * Checks JSON text in one pass without building its values, and notes where the top value and each
 * member of a top-level object begin and end. outline_json drives a Scanner, which holds the
 * position and consumes one token at a time, and keeps the open brackets on a stack of its own, so
 * deep nesting does not deepen the call stack. The first violation ends the walk with no outline.
 * Escaped keys and the wording of errors are left to the nlohmann parser.
 */
#include "corel/detail/json_outline.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "records/found_value.hpp"
#include "records/json_writer.hpp"

namespace brennholt::corel::detail {
namespace {

// Bytes that end the quick run through a string: the quote, the backslash, control
// characters and the lead bytes of multi-byte sequences.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 256; ++c) stop[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return stop;
}();

// A number whose decimal magnitude passes this may overflow a double; the parser refuses
// those, so they are read to find out.
constexpr long kMagnitudeToCheck = 300;

// Reads tokens from a borrowed text that must outlive it. After a method returns false the
// position may lie in the middle of a token, so the scan has to be given up.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  bool at_end() const { return at_ >= text_.size(); }
  // Answers 0 at the end, so a comparison with an expected character simply fails there and needs
  // no bounds test of its own.
  unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(text_[at_]); }
  void advance() { ++at_; }

  void skip_bom() {
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
  }
  void skip_space() {
    while (!at_end()) {
      const char c = text_[at_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++at_;
    }
  }

  // At the opening quote; leaves `raw` as the text between the quotes.
  bool string(std::string_view* raw) {
    const std::size_t begin = ++at_;
    for (;;) {
      // Whole words first, then single bytes for the tail or for the word that holds a stop byte.
      // What stands at the position afterwards is the end of the text or a byte that needs a
      // decision.
      skip_plain_words();
      while (at_ < text_.size() && !kStringStop[static_cast<unsigned char>(text_[at_])]) ++at_;
      if (at_end()) return false;
      const unsigned char c = peek();
      if (c == '"') {
        if (raw) *raw = text_.substr(begin, at_ - begin);
        ++at_;
        return true;
      }
      if (c == '\\') {
        if (!escape()) return false;
        continue;
      }
      if (c < 0x20) return false;
      const std::size_t length = models::utf8_sequence_length(text_, at_);
      if (length == 0) return false;
      at_ += length;
    }
  }

  // After a leading 0 no further digit is taken: of "01" the 1 is left over, and the caller
  // refuses it as neither comma nor bracket.
  bool number() {
    const std::size_t begin = at_;
    if (peek() == '-') ++at_;
    // Upper bound for the power of ten: digits before the point plus the exponent. 1e400 gives 1 +
    // 400 = 401 and is read in full, which finds infinity and refuses it; 0e999 is read too, but
    // yields 0 and passes.
    long magnitude = 0;
    if (peek() == '0') {
      ++at_;
    } else if (peek() >= '1' && peek() <= '9') {
      while (is_digit(peek())) ++at_, ++magnitude;
    } else {
      return false;
    }
    if (peek() == '.') {
      ++at_;
      if (!is_digit(peek())) return false;
      while (is_digit(peek())) ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      bool negative = false;
      if (peek() == '+' || peek() == '-') negative = text_[at_++] == '-';
      if (!is_digit(peek())) return false;
      long exponent = 0;
      while (is_digit(peek())) {
        // Further digits are consumed but no longer counted, so the exponent stays below
        // 10,000,000 and cannot overflow a long.
        if (exponent < 1'000'000) exponent = exponent * 10 + (text_[at_] - '0');
        ++at_;
      }
      magnitude += negative ? -exponent : exponent;
    }
    if (magnitude <= kMagnitudeToCheck) return true;
    const std::string token(text_.substr(begin, at_ - begin));
    return std::abs(std::strtod(token.c_str(), nullptr)) <= std::numeric_limits<double>::max();
  }

  // Compares a prefix only; a leftover as in "truex" is refused by the caller, which expects a
  // comma, a closing bracket or the end next.
  bool literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

 private:
  static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

  // Passes eight string bytes at a time while none of them is a stop byte (kStringStop).
  void skip_plain_words() {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    while (at_ + 8 <= text_.size()) {
      // Copied with memcpy because the position need not be aligned for a 64-bit read.
      std::uint64_t word = 0;
      std::memcpy(&word, text_.data() + at_, 8);
      // XOR turns a byte equal to the wanted character into 0. Subtracting 1 from it then sets its
      // high bit: a quote gives 0x22 ^ 0x22 = 0, then 0xFF, while "A" gives 0x63, then 0x62 with
      // the high bit clear.
      const std::uint64_t quote = word ^ (kOnes * '"'), backslash = word ^ (kOnes * '\\');
      // The third term flags bytes below 0x20 and the plain word those from 0x80 up. The result
      // tells whether a stop byte is present, not where, so byte order does not matter and the
      // loop in string() has to find it.
      const std::uint64_t stop =
          ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes * 0x20) & ~word) | word;
      if (stop & kHighs) return;
      at_ += 8;
    }
  }

  std::optional<unsigned> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    return value;
  }

  // At the backslash.
  bool escape() {
    ++at_;
    if (at_end()) return false;
    const char c = text_[at_++];
    if (c != 'u') return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
    const auto first = hex4();
    if (!first || (*first >= 0xDC00 && *first <= 0xDFFF)) return false;
    if (*first < 0xD800 || *first > 0xDBFF) return true;
    if (!literal("\\u")) return false;
    const auto second = hex4();
    return second && *second >= 0xDC00 && *second <= 0xDFFF;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string unescaped_key(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return std::string(raw);
  return nlohmann::json::parse("\"" + std::string(raw) + "\"").get<std::string>();
}

// Keeps the parser's first complaint and builds nothing.
struct MessageOnly : nlohmann::json_sax<nlohmann::json> {
  std::string message;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    message = models::parser_message(error.what());
    return false;
  }
};

}  // namespace

std::optional<JsonOutline> outline_json(std::string_view text) {
  Scanner in(text);
  in.skip_bom();
  in.skip_space();
  JsonOutline outline;
  outline.value_begin = in.at();
  outline.is_object = in.peek() == '{';
  std::vector<char> open;  // the closing bracket of each open array and object
  // True directly inside a top-level object, not deeper, which is where members are recorded.
  const auto in_top_object = [&] { return open.size() == 1 && outline.is_object; };
  // After "{" or ",": a key and its colon.
  const auto member_key = [&] {
    in.skip_space();
    if (in.peek() != '"') return false;
    std::string_view raw;
    if (!in.string(&raw)) return false;
    // The offsets are filled in when the value starts and when it is complete. A repeated key gets
    // an entry each time.
    if (in_top_object()) outline.members.push_back(JsonMember{unescaped_key(raw), 0, 0});
    in.skip_space();
    if (in.peek() != ':') return false;
    in.advance();
    return true;
  };

  // Each round starts where a value must stand. For {"a": 12} the member's value runs from 6 to 8
  // and the whole from 0 to 9; ends are exclusive and offsets count from the start of the text, a
  // byte order mark included.
  for (;;) {
    in.skip_space();
    if (in_top_object()) outline.members.back().value_begin = in.at();
    bool complete = true;
    switch (in.peek()) {
      case '{':
      case '[': {
        const char close = in.peek() == '{' ? '}' : ']';
        // Counted before the test for emptiness, so empty brackets add a level too: {"a":[{}]} has
        // depth 3.
        outline.depth = std::max(outline.depth, open.size() + 1);
        in.advance();
        in.skip_space();
        // An empty container is complete at once and never enters the stack. An empty top-level
        // object thus never counts as open, and members.back() is not asked for while there are no
        // members.
        if (in.peek() == static_cast<unsigned char>(close)) {
          in.advance();
          break;
        }
        open.push_back(close);
        if (close == '}' && !member_key()) return std::nullopt;
        complete = false;
        break;
      }
      case '"':
        if (!in.string(nullptr)) return std::nullopt;
        break;
      case 't':
        if (!in.literal("true")) return std::nullopt;
        break;
      case 'f':
        if (!in.literal("false")) return std::nullopt;
        break;
      case 'n':
        if (!in.literal("null")) return std::nullopt;
        break;
      default:
        // Whatever starts no other value ends up here, so the end of the text or the "]" after a
        // trailing comma is refused as a bad number.
        if (!in.number()) return std::nullopt;
    }
    if (!complete) continue;
    // A value is complete: close the arrays and objects it completes, up to the next value.
    for (;;) {
      // Runs before white space is skipped, so the end lies right behind the value. For a nested
      // container it is reached again once its bracket is popped.
      if (in_top_object()) outline.members.back().value_end = in.at();
      if (open.empty()) {
        outline.value_end = in.at();
        in.skip_space();
        // The parser takes a NUL byte for the end of the text.
        if (!in.at_end() && in.peek() != 0) return std::nullopt;
        return outline;
      }
      in.skip_space();
      // At the end of the text this is 0, which matches neither the bracket nor the comma, so
      // unclosed containers are refused.
      const unsigned char c = in.peek();
      in.advance();
      if (c == static_cast<unsigned char>(open.back())) {
        open.pop_back();
        continue;
      }
      if (c != ',') return std::nullopt;
      if (open.back() == '}' && !member_key()) return std::nullopt;
      break;
    }
  }
}

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = models::utf8_sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Runs the parser for its complaint alone; the result is empty when it accepts the text.
std::string json_parser_message(std::string_view text) {
  MessageOnly handler;
  nlohmann::json::sax_parse(text, &handler);
  return handler.message;
}

}  // namespace brennholt::corel::detail
