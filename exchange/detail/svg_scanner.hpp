#pragma once
// Reading SVG attribute texts: white space, commas and numbers in the SVG grammar (sign,
// digits with an optional point, optional exponent), locale-free.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brennholt::exchange::detail {

class SvgScanner {
 public:
  explicit SvgScanner(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[at_]; }
  void advance() { ++at_; }
  std::size_t offset() const { return at_; }
  std::string_view rest() const { return text_.substr(at_); }

  void skip_spaces();
  // White space, at most one comma, white space.
  void skip_separator();
  // The number at the current position; none (and nothing consumed) when there is none.
  std::optional<double> number();
  // A path-data flag: a single "0" or "1".
  std::optional<bool> flag();
  // An identifier of letters (and "-"), possibly empty.
  std::string_view word();

  // "… at character N" for error texts (1-based).
  std::string where() const;

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool is_svg_space(char c);

}  // namespace brennholt::exchange::detail
