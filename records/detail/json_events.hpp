#pragma once
// The SAX events of a text already known to be one JSON value (models::is_json_text), the
// same events with the same values that nlohmann's sax_parse gives, several times faster on
// long number lists: no per-character token buffer, and numbers read with std::from_chars
// (correctly rounded, as strtod is; strtod stays the fall-back).
//
// Stops at the first event the handler answers false. Never call it on a text the check
// refused: it does not look for errors.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace brennholt::models::detail {

class JsonEventText {
 public:
  explicit JsonEventText(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {
    if (end_ - at_ >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) at_ += 3;
  }

  // The first byte of the next token.
  char next() {
    while (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r') ++at_;
    return *at_;
  }
  void pass(std::size_t bytes) { at_ += bytes; }

  // The string starting at the quote, decoded into `out`.
  void string(std::string& out) {
    out.clear();
    ++at_;
    for (;;) {
      const char* run = at_;
      while (*at_ != '"' && *at_ != '\\') ++at_;
      out.append(run, at_);
      if (*at_++ == '"') return;
      switch (*at_++) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': append_code_point(out); break;
        default: out += at_[-1];  // '"', '\\' or '/'
      }
    }
  }

  // The number token starting here; `has_fraction_or_exponent` tells integers apart.
  std::string_view number(bool& has_fraction_or_exponent) {
    const char* start = at_;
    has_fraction_or_exponent = false;
    for (;; ++at_) {
      const char c = at_ < end_ ? *at_ : '\0';
      if ((c >= '0' && c <= '9') || c == '-') continue;
      if (c == '.' || c == 'e' || c == 'E' || c == '+') {
        has_fraction_or_exponent = true;
        continue;
      }
      return {start, static_cast<std::size_t>(at_ - start)};
    }
  }

 private:
  unsigned byte(std::ptrdiff_t offset) const { return static_cast<unsigned char>(at_[offset]); }

  unsigned code_unit() {
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = *at_++;
      value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
  }

  void append_code_point(std::string& out) {
    unsigned point = code_unit();
    if (point >= 0xD800 && point <= 0xDBFF) {
      at_ += 2;  // the "\u" of the low surrogate
      point = (point << 10) + code_unit() - 0x35FDC00u;
    }
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  const char* at_;
  const char* end_;
};

// The value of a number token as the parser reads it: strtod's double, which from_chars gives
// too whenever it succeeds.
inline double json_float(std::string_view token, std::string& scratch) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc{} && end == token.data() + token.size()) return value;
  scratch.assign(token);
  return std::strtod(scratch.c_str(), nullptr);
}

template <class Handler>
bool number_event(std::string_view token, bool has_fraction_or_exponent, std::string& scratch, Handler& handler) {
  const char* first = token.data();
  const char* last = first + token.size();
  // Integers as the parser takes them: signed when negative, else unsigned, and a float when
  // no 64-bit integer holds them.
  if (!has_fraction_or_exponent) {
    if (token.front() == '-') {
      std::int64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc{} && end == last) return handler.number_integer(value);
    } else {
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(first, last, value);
      if (error == std::errc{} && end == last) return handler.number_unsigned(value);
    }
  }
  const double value = json_float(token, scratch);
  scratch.assign(token);
  return handler.number_float(value, scratch);
}

template <class Handler>
bool emit_json_events(std::string_view valid_text, Handler& handler) {
  constexpr auto kUnknownSize = static_cast<std::size_t>(-1);
  JsonEventText in(valid_text);
  std::vector<bool> in_object;  // per open container: an object (else an array)
  std::string text;
  // After "{" or "," in an object: the key and its colon.
  auto key = [&] {
    in.next();
    in.string(text);
    if (!handler.key(text)) return false;
    in.next();
    in.pass(1);
    return true;
  };
  for (;;) {
    bool ok = true;
    switch (in.next()) {
      case '{':
        in.pass(1);
        if (!handler.start_object(kUnknownSize)) return false;
        if (in.next() == '}') {
          in.pass(1);
          ok = handler.end_object();
          break;
        }
        in_object.push_back(true);
        if (!key()) return false;
        continue;
      case '[':
        in.pass(1);
        if (!handler.start_array(kUnknownSize)) return false;
        if (in.next() == ']') {
          in.pass(1);
          ok = handler.end_array();
          break;
        }
        in_object.push_back(false);
        continue;
      case '"':
        in.string(text);
        ok = handler.string(text);
        break;
      case 't':
        in.pass(4);
        ok = handler.boolean(true);
        break;
      case 'f':
        in.pass(5);
        ok = handler.boolean(false);
        break;
      case 'n':
        in.pass(4);
        ok = handler.null();
        break;
      default: {
        bool has_fraction_or_exponent = false;
        const std::string_view token = in.number(has_fraction_or_exponent);
        ok = number_event(token, has_fraction_or_exponent, text, handler);
      }
    }
    if (!ok) return false;
    // Closes the containers the value ends, up to the next value.
    for (;;) {
      if (in_object.empty()) return true;
      if (in.next() == ',') {
        in.pass(1);
        if (in_object.back() && !key()) return false;
        break;
      }
      in.pass(1);
      const bool object = in_object.back();
      in_object.pop_back();
      if (!(object ? handler.end_object() : handler.end_array())) return false;
    }
  }
}

}  // namespace brennholt::models::detail
