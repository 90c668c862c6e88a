/*
 * Rebuilds outlines in double precision from the decimal text of their float coordinates, and
 * supplies the box and float spacing to measure them by. Each coordinate passes through
 * written_value() before any arithmetic, so sums are formed from the decimals and not from the
 * floats.
 */
#include "tivver/io/detail/written_outline.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <variant>

namespace tivver::detail {

double written_value(float value) {
  char digits[32];
  // Without a precision argument to_chars writes the shortest text that restores the float: 0.1f
  // becomes 0.1, read back as the double 0.1 and not as 0.10000000149.
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  double read = value;
  std::from_chars(digits, end, read);
  return read;
}

std::vector<geometry::DPoint> written_outline(const ExtShape& shape) {
  std::vector<geometry::DPoint> ring;
  const auto copy = [&ring](const std::vector<ExtPoint>& points) {
    ring.reserve(points.size());
    for (const ExtPoint& p : points) ring.push_back({written_value(p.x), written_value(p.y)});
  };
  if (const auto* rectangle = std::get_if<ExtRectangle>(&shape)) {
    const double x = written_value(rectangle->x_min);
    const double y = written_value(rectangle->y_min);
    const double x_max = x + written_value(rectangle->width);
    const double y_max = y + written_value(rectangle->height);
    return {{x, y}, {x_max, y}, {x_max, y_max}, {x, y_max}};
  }
  if (const auto* simple = std::get_if<ExtSimplePolygon>(&shape)) copy(simple->points);
  if (const auto* polygon = std::get_if<ExtPolygon>(&shape)) copy(polygon->outer);
  return ring;
}

OutlineBox box_of(std::span<const geometry::DPoint> points) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Starts inverted so that the first point sets all four bounds.
  OutlineBox box{kInfinity, kInfinity, -kInfinity, -kInfinity};
  for (const geometry::DPoint& p : points) {
    box.x_min = std::min(box.x_min, p.x);
    box.y_min = std::min(box.y_min, p.y);
    box.x_max = std::max(box.x_max, p.x);
    box.y_max = std::max(box.y_max, p.y);
  }
  return box;
}

float float_step(double value) {
  const auto as_float = static_cast<float>(value);
  // The step depends on magnitude and sign: 2^-23 at 1, but 2^-24 at -1, where the next float up
  // lies nearer zero.
  return std::nextafter(as_float, std::numeric_limits<float>::infinity()) - as_float;
}

}  // namespace tivver::detail
