/*
 * Reads numbers, lengths and number lists from attribute text, and writes numbers back into text
 * patterns. Each parser runs its own scanner over the text and succeeds only if it reaches the
 * end, so trailing text is refused rather than ignored.
 */
#include "exchange/svg_values.hpp"

#include <array>
#include <charconv>

#include "exchange/detail/svg_scanner.hpp"
#include "exchange/quoted_text.hpp"

namespace brennholt::exchange {

std::optional<double> parse_svg_number(std::string_view text) {
  detail::SvgScanner scan(text);
  scan.skip_spaces();
  auto value = scan.number();
  scan.skip_spaces();
  if (!value || !scan.at_end()) return std::nullopt;
  return value;
}

std::expected<SvgLength, std::string> parse_svg_length(std::string_view text) {
  static constexpr std::array<std::string_view, 9> kUnits{"px", "in", "cm", "mm", "pt", "pc", "em", "ex", "%"};
  detail::SvgScanner scan(text);
  scan.skip_spaces();
  auto value = scan.number();
  if (!value) return std::unexpected("Invalid SVG length \"" + quoted_text(text) + "\": expected a number " + scan.where());
  SvgLength length{*value, {}};
  const std::string_view rest = scan.rest();
  std::size_t unit_size = 0;
  // No unit in the table is the start of another, so at most one matches and their order does not
  // matter. The comparison is case-sensitive: "10PX" leaves unit_size at 0 and is refused below
  // for its leftover text.
  for (std::string_view unit : kUnits)
    if (rest.starts_with(unit)) unit_size = unit.size();
  length.unit = std::string(rest.substr(0, unit_size));
  for (std::size_t i = 0; i < unit_size; ++i) scan.advance();
  scan.skip_spaces();
  if (!scan.at_end())
    return std::unexpected("Invalid SVG length \"" + quoted_text(text) + "\": unexpected text " + scan.where());
  return length;
}

std::expected<std::vector<double>, std::string> parse_svg_number_list(std::string_view text) {
  std::vector<double> numbers;
  detail::SvgScanner scan(text);
  scan.skip_spaces();
  while (!scan.at_end()) {
    auto value = scan.number();
    if (!value) return std::unexpected("Invalid SVG number list: expected a number " + scan.where());
    numbers.push_back(*value);
    scan.skip_separator();
  }
  return numbers;
}

std::string format_svg_numbers(std::string_view pattern, std::initializer_list<double> numbers) {
  std::string out;
  auto next = numbers.begin();
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // Once the numbers run out, a further "{}" is copied as it stands; surplus numbers are
    // dropped.
    if (pattern.substr(at, 2) == "{}" && next != numbers.end()) {
      // The shortest form of a double takes at most 24 characters, so 32 are enough.
      char buffer[32];
      auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *next++);
      out.append(buffer, error == std::errc{} ? end : buffer);
      ++at;
    } else {
      out += pattern[at];
    }
  }
  return out;
}

}  // namespace brennholt::exchange
