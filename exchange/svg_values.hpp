#pragma once
// Plain SVG attribute values: single numbers, lengths with their unit, and number lists.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennholt::exchange {

struct SvgLength {
  double value = 0;
  std::string unit;  // "", "px", "in", "cm", "mm", "pt", "pc", "em", "ex" or "%"
};

// One number without unit, white space around it allowed.
std::optional<double> parse_svg_number(std::string_view text);

// A number and an optional unit, nothing after them.
std::expected<SvgLength, std::string> parse_svg_length(std::string_view text);

// Numbers separated by white space and/or one comma.
std::expected<std::vector<double>, std::string> parse_svg_number_list(std::string_view text);

// "M{} {}h{}…" with each "{}" replaced by the next number in its shortest round-trip form.
std::string format_svg_numbers(std::string_view pattern, std::initializer_list<double> numbers);

}  // namespace brennholt::exchange
