#pragma once
// Queries on a raw vertex ring with its box, shared by SimplePolygon and by the pole search
// that runs while a polygon is being built.

#include <cmath>
#include <cstddef>
#include <span>

#include "tivver/geometry/approx.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

// The ray of ring_contains_point from p to beyond the box's right side, with the levels just
// above and below it. "Clearly" above or below is a margin beyond the reach of approx_eq
// (2^-23 absolute, or 4 floats: below 2^-20 relative), so an edge with both ends clearly on
// one side cannot count, neither by the vertex rule nor by the segment test.
struct RayProbe {
  Point p;
  Edge ray;
  float above = 0;
  float below = 0;
};

inline RayProbe ray_probe(const Rect& bbox, Point p) {
  const float margin = 0x1p-22f + std::fabs(p.y) * 0x1p-19f;
  return {p, Edge{p, {bbox.x_max + (bbox.x_max - bbox.x_min), p.y}}, p.y + margin, p.y - margin};
}

// Whether the edge a-b counts as a crossing of the probe's ray. An edge with an end on the ray
// to the right of p counts only when its other end lies below the ray, so a vertex on the ray
// is counted once and an edge along the ray never. Edges with both ends clearly above or
// clearly below the ray, or both ends left of p, count for nothing.
inline bool ray_crosses(const RayProbe& probe, Point a, Point b) {
  const Point p = probe.p;
  if ((a.y > probe.above && b.y > probe.above) || (a.y < probe.below && b.y < probe.below) ||
      (a.x < p.x && b.x < p.x)) {
    return false;
  }
  const bool a_on_ray = approx_eq(p.y, a.y) && a.x > p.x && !approx_eq(a.x, p.x);
  const bool b_on_ray = !a_on_ray && approx_eq(p.y, b.y) && b.x > p.x && !approx_eq(b.x, p.x);
  if (a_on_ray || b_on_ray) {
    const bool a_below = p.y > a.y && !approx_eq(p.y, a.y);
    const bool b_below = p.y > b.y && !approx_eq(p.y, b.y);
    return a_below || b_below;
  }
  return collides_with(probe.ray, Edge{a, b});
}

// Whether p lies inside the box, written so that a NaN coordinate counts as outside.
inline bool box_holds(const Rect& bbox, Point p) {
  return p.x >= bbox.x_min && p.x <= bbox.x_max && p.y >= bbox.y_min && p.y <= bbox.y_max;
}

// Crossing count of a ray from p to beyond the box's right side (ray_crosses for each edge).
inline bool ring_contains_point(std::span<const Point> points, const Rect& bbox, Point p) {
  if (!box_holds(bbox, p)) return false;
  const RayProbe probe = ray_probe(bbox, p);
  const std::size_t n = points.size();
  std::size_t crossings = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    if (ray_crosses(probe, points[k - 1], points[k == n ? 0 : k])) ++crossings;
  }
  return crossings % 2 == 1;
}

// The edge from points[i] to its successor; i < points.size().
inline Edge ring_edge(std::span<const Point> points, std::size_t i) {
  return Edge{points[i], points[i + 1 == points.size() ? 0 : i + 1]};
}

}  // namespace tivver::geometry::detail
