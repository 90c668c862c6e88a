#include "nesting/pattern/detail/second_vectors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brennholt::pattern::detail {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The offsets of one line as t runs over −reach..reach, and the cell |c + s·t| of each.
struct Line {
  Vector first;
  StepLine kind;
  std::int32_t fixed;
  std::int64_t c;
  std::int64_t s;
  double area;

  Vector at(std::int64_t t) const {
    const auto v = static_cast<std::int32_t>(t);
    return kind == StepLine::row ? Vector{v, fixed} : Vector{fixed, v};
  }
  std::int64_t cell(std::int64_t t) const { return std::abs(c + s * t); }
  bool passes(std::int64_t t) const {
    const auto cell_area = static_cast<double>(cell(t));
    return cell_area >= 0.985 * area && area / std::max(cell_area, 1.0) <= 1.02;
  }
};

Line line_of(Vector a, StepLine kind, std::int32_t fixed, double area) {
  // Row: b = (t, fixed), a × b = a.dx·fixed − a.dy·t. Column: b = (fixed, t), a × b = a.dx·t − a.dy·fixed.
  if (kind == StepLine::row)
    return {a, kind, fixed, static_cast<std::int64_t>(a.dx) * fixed, -static_cast<std::int64_t>(a.dy), area};
  return {a, kind, fixed, -static_cast<std::int64_t>(a.dy) * fixed, a.dx, area};
}

}  // namespace

std::vector<Vector> densest_second_vectors(PatternMask& mask, double area, Vector first, StepLine kind,
                                           std::int32_t fixed, std::int32_t reach) {
  const Line line = line_of(first, kind, fixed, area);
  std::vector<Vector> found;
  found.reserve(kSecondVectorsPerStep);
  const auto take = [&](std::int64_t t) {
    const Vector v = line.at(t);
    if ((v.dx != 0 || v.dy != 0) && !pattern_collides_at(mask, v.dx, v.dy)) found.push_back(v);
    return found.size() == kSecondVectorsPerStep;
  };

  if (line.s == 0) {  // every offset of the line has the same cell: scan order decides
    if (!line.passes(0)) return found;
    for (std::int64_t t = -reach; t <= reach; ++t)
      if (take(t)) break;
    return found;
  }

  // Left of the vertex the cell grows as t falls, right of it as t rises.
  const std::int64_t vertex = floor_div(-line.c, line.s);
  const double centre = -static_cast<double>(line.c) / static_cast<double>(line.s);
  const double half_width = 0.985 * area / std::abs(static_cast<double>(line.s));
  const std::int64_t left_top = std::min<std::int64_t>(vertex, reach);
  const std::int64_t right_bottom = std::max<std::int64_t>(vertex + 1, -reach);

  std::int64_t left = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(std::max(centre - half_width, -reach - 1.0))),
                                               -reach - 1, left_top);
  while (left + 1 <= left_top && line.passes(left + 1)) ++left;
  while (left >= -reach && !line.passes(left)) --left;
  std::int64_t right = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(std::min(centre + half_width, reach + 1.0))),
                                                right_bottom, reach + 1);
  while (right - 1 >= right_bottom && line.passes(right - 1)) --right;
  while (right <= reach && !line.passes(right)) ++right;

  // Merge the two sides by cell; on equal cells the smaller t comes first in the scan.
  while (left >= -reach || right <= reach) {
    const bool take_left = left >= -reach && (right > reach || line.cell(left) <= line.cell(right));
    if (take_left ? take(left--) : take(right++)) break;
  }
  return found;
}

}  // namespace brennholt::pattern::detail
