/*
 * Moves a cursor through an SVG attribute text. number, flag and word begin exactly at the cursor
 * and skip no white space, so a caller runs skip_spaces or skip_separator between them. On a match
 * the cursor ends just behind the piece; without one it stays where it was.
 */
#include "exchange/detail/svg_scanner.hpp"

#include <charconv>
#include <limits>

namespace brennholt::exchange::detail {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_svg_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void SvgScanner::skip_spaces() {
  while (!at_end() && is_svg_space(text_[at_])) ++at_;
}

void SvgScanner::skip_separator() {
  skip_spaces();
  if (peek() == ',') {
    ++at_;
    skip_spaces();
  }
}

// Finds the end of the number by hand first, then converts exactly that stretch. Numbers may
// touch: "1.5.5" reads as 1.5 and then .5, "10-5" as 10 and then -5.
std::optional<double> SvgScanner::number() {
  std::size_t end = at_;
  const auto at = [&](std::size_t i) { return i < text_.size() ? text_[i] : '\0'; };
  const std::size_t sign = at(end) == '+' || at(end) == '-' ? 1 : 0;
  end += sign;
  std::size_t digits = 0;
  while (digit(at(end))) ++end, ++digits;
  if (at(end) == '.') {
    ++end;
    while (digit(at(end))) ++end, ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool negative_exponent = false;
  if (at(end) == 'e' || at(end) == 'E') {
    std::size_t exponent = end + 1;
    negative_exponent = at(exponent) == '-';
    if (at(exponent) == '+' || at(exponent) == '-') ++exponent;
    // An "e" belongs to the number only with a digit behind it, so "2em" yields 2 and leaves "em"
    // for word.
    if (digit(at(exponent))) {
      while (digit(at(exponent))) ++exponent;
      end = exponent;
    } else {
      negative_exponent = false;
    }
  }
  // from_chars takes no leading "+".
  const std::size_t from = at_ + (at(at_) == '+' ? 1 : 0);
  double value = 0;
  auto [stop, error] = std::from_chars(text_.data() + from, text_.data() + end, value);
  // A value out of range still moves stop to the end of the number, so it passes this test and is
  // handled below.
  if (stop != text_.data() + end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // Beyond the range of a double: too large reads as infinite, too small as zero.
    value = negative_exponent ? 0.0 : std::numeric_limits<double>::infinity();
    if (at(at_) == '-') value = -value;
  } else if (error != std::errc{}) {
    return std::nullopt;
  }
  at_ = end;
  return value;
}

// Takes one character, so "01" gives false and then true.
std::optional<bool> SvgScanner::flag() {
  if (peek() == '0' || peek() == '1') {
    const bool value = peek() == '1';
    ++at_;
    return value;
  }
  return std::nullopt;
}

std::string_view SvgScanner::word() {
  const std::size_t start = at_;
  while (!at_end() && ((text_[at_] >= 'a' && text_[at_] <= 'z') || (text_[at_] >= 'A' && text_[at_] <= 'Z') ||
                       text_[at_] == '-'))
    ++at_;
  return text_.substr(start, at_ - start);
}

std::string SvgScanner::where() const { return "at character " + std::to_string(at_ + 1); }

}  // namespace brennholt::exchange::detail
