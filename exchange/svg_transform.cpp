/*
 * Turns the text of an SVG transform list into a single affine map. The parser walks the text with
 * a scanner, gathers the numbers between each pair of parentheses and hands them with the
 * function's name to transform_of, which checks their count before it reads them. Each resulting
 * matrix is folded into the running total. The first bad name, number or count ends the parse with
 * a reason, and no partial map is returned.
 */
#include "exchange/svg_transform.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "exchange/detail/svg_scanner.hpp"
#include "exchange/quoted_text.hpp"

namespace brennholt::exchange {
namespace {

using Refusal = std::unexpected<std::string>;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

std::expected<Affine2D, std::string> transform_of(std::string_view name, const std::vector<double>& v) {
  const std::size_t n = v.size();
  // Each known function checks `n` with this first, because it then reads `v` by index without a
  // bounds check. Empty parentheses give n = 0, which no function accepts.
  const auto arguments = [&](std::initializer_list<std::size_t> allowed) {
    for (std::size_t count : allowed)
      if (count == n) return true;
    return false;
  };
  const auto wrong_count = [&] {
    return Refusal(std::string(name) + " takes a different number of arguments than " + std::to_string(n));
  };
  if (name == "matrix") {
    if (!arguments({6})) return wrong_count();
    return Affine2D{v[0], v[1], v[2], v[3], v[4], v[5]};
  }
  if (name == "translate") {
    if (!arguments({1, 2})) return wrong_count();
    return Affine2D::translation(v[0], n == 2 ? v[1] : 0);
  }
  if (name == "scale") {
    if (!arguments({1, 2})) return wrong_count();
    return Affine2D::scaling(v[0], n == 2 ? v[1] : v[0]);
  }
  if (name == "rotate") {
    if (!arguments({1, 3})) return wrong_count();
    const Affine2D turn = Affine2D::rotation_degrees(v[0]);
    if (n == 1) return turn;
    // Around (cx, cy): move it to the origin, turn, move back.
    return compose_affine(compose_affine(Affine2D::translation(-v[1], -v[2]), turn), Affine2D::translation(v[1], v[2]));
  }
  if (name == "skewX") {
    if (!arguments({1})) return wrong_count();
    return Affine2D{1, 0, std::tan(radians(v[0])), 1, 0, 0};
  }
  if (name == "skewY") {
    if (!arguments({1})) return wrong_count();
    return Affine2D{1, std::tan(radians(v[0])), 0, 1, 0, 0};
  }
  return Refusal("unknown transform \"" + quoted_text(name) + "\"");
}

}  // namespace

std::expected<Affine2D, std::string> parse_svg_transform(std::string_view text) {
  detail::SvgScanner scan(text);
  // For "translate(10 0) scale(2)" the total ends as scale first, then move: x = 1 becomes 2 and
  // then 12, where the opposite order would give 22.
  Affine2D total = Affine2D::identity();
  scan.skip_spaces();
  while (!scan.at_end()) {
    const std::string_view name = scan.word();
    if (name.empty()) return Refusal("expected a transform name " + scan.where());
    scan.skip_spaces();
    if (scan.peek() != '(') return Refusal("expected \"(\" after " + quoted_text(name) + " " + scan.where());
    scan.advance();
    scan.skip_spaces();
    std::vector<double> values;
    while (scan.peek() != ')') {
      // Tested before the number, so that "scale(2" is reported as a missing parenthesis and not
      // as a missing number.
      if (scan.at_end()) return Refusal("missing \")\" after " + quoted_text(name));
      auto value = scan.number();
      if (!value) return Refusal("expected a number " + scan.where());
      values.push_back(*value);
      scan.skip_separator();
    }
    scan.advance();
    auto step = transform_of(name, values);
    if (!step) return step;
    // "A B" applies B first: each further transform goes on the inner side.
    total = compose_affine(*step, total);
    scan.skip_separator();
  }
  return total;
}

}  // namespace brennholt::exchange
