#pragma once
// Queries on a raw vertex ring with its box, shared by SimplePolygon and by the pole search
// that runs while a polygon is being built.

#include <cstddef>
#include <span>

#include "tivver/geometry/approx.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

// Crossing count of a ray from p to beyond the box's right side. An edge with an end on the
// ray to the right of p counts only when its other end lies below the ray, so a vertex on the
// ray is counted once and an edge along the ray never.
inline bool ring_contains_point(std::span<const Point> points, const Rect& bbox, Point p) {
  // Written so that a NaN coordinate counts as outside.
  if (!(p.x >= bbox.x_min && p.x <= bbox.x_max && p.y >= bbox.y_min && p.y <= bbox.y_max)) {
    return false;
  }
  const Edge ray{p, {bbox.x_max + (bbox.x_max - bbox.x_min), p.y}};
  // Edges with both ends clearly above or clearly below the ray's level, or both ends left of
  // p, add nothing: neither the vertex rule nor the segment test can fire for them. "Clearly"
  // is a margin beyond the reach of approx_eq (2^-23 absolute, or 4 floats: below 2^-20
  // relative), so skipping them changes no count.
  const float margin = 0x1p-22f + std::fabs(p.y) * 0x1p-19f;
  const float above = p.y + margin;
  const float below = p.y - margin;
  const std::size_t n = points.size();
  std::size_t crossings = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    const Point a = points[k - 1];
    const Point b = points[k == n ? 0 : k];
    if ((a.y > above && b.y > above) || (a.y < below && b.y < below) || (a.x < p.x && b.x < p.x)) {
      continue;
    }
    const bool a_on_ray = approx_eq(p.y, a.y) && a.x > p.x && !approx_eq(a.x, p.x);
    const bool b_on_ray = !a_on_ray && approx_eq(p.y, b.y) && b.x > p.x && !approx_eq(b.x, p.x);
    if (a_on_ray || b_on_ray) {
      const bool a_below = p.y > a.y && !approx_eq(p.y, a.y);
      const bool b_below = p.y > b.y && !approx_eq(p.y, b.y);
      if (a_below || b_below) ++crossings;
    } else if (collides_with(ray, Edge{a, b})) {
      ++crossings;
    }
  }
  return crossings % 2 == 1;
}

// The edge from points[i] to its successor; i < points.size().
inline Edge ring_edge(std::span<const Point> points, std::size_t i) {
  return Edge{points[i], points[i + 1 == points.size() ? 0 : i + 1]};
}

}  // namespace tivver::geometry::detail
