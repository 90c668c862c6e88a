#pragma once
// Reading SVG path data command by command: absolute and relative forms, implicit repeated
// commands (further pairs after a move are lines), arc flags written without separators.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "exchange/detail/svg_scanner.hpp"

namespace brennholt::exchange {

struct SvgPathCommand {
  char letter = 'M';  // as written: upper case absolute, lower case relative
  // The numbers in order (an arc's flags as 0 or 1): M/L/T 2, H/V 1, C 6, S/Q 4, A 7, Z none.
  std::array<double, 7> values{};
};

class SvgPathReader {
 public:
  explicit SvgPathReader(std::string_view data) : scan_(data) { scan_.skip_spaces(); }

  // Only white space is left.
  bool at_end() const { return scan_.at_end(); }
  std::expected<SvgPathCommand, std::string> next();

 private:
  detail::SvgScanner scan_;
  char previous_ = '\0';
};

}  // namespace brennholt::exchange
