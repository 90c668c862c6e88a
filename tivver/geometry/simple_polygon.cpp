/*
 * Turns a vertex list into a checked simple polygon and moves it about. Construction rejects bad
 * input with an error text, brings the vertices into counter-clockwise order, then derives
 * diameter, box and an inner circle from them. Transformations rewrite the points, the circle's
 * centre and the surrogate if there is one, and recompute the box. Area, diameter and radii carry
 * over unchanged, so they stay right only under transformations that keep lengths.
 */
#include "tivver/geometry/simple_polygon.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "tivver/geometry/convex_hull.hpp"
#include "tivver/geometry/detail/first_crossing.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/pole_search.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

// Identical means identical bit patterns, so 0.0 and -0.0 differ.
bool has_duplicate_points(std::span<const Point> points) {
  // Both coordinates are packed into one 64-bit key, and a set drops repeats, so it ends up
  // smaller than the input if there were some. A ring that repeats its first point at the end is
  // caught here too.
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(points.size());
  for (const Point& p : points) {
    const std::uint64_t key = (std::uint64_t{std::bit_cast<std::uint32_t>(p.x)} << 32) |
                              std::bit_cast<std::uint32_t>(p.y);
    seen.insert(key);
  }
  return seen.size() != points.size();
}

// Largest distance between two vertices of the convex hull.
float hull_diameter(std::span<const Point> points) {
  // The two points farthest apart are both hull vertices, so comparing the hull alone is enough.
  const std::vector<Point> hull = convex_hull({points.begin(), points.end()});
  if (hull.size() < 2) fatal_error("convex hull is empty");
  const float largest = detail::max_squared_distance_between(hull);
  if (std::isnan(largest)) fatal_error("squared distance between hull vertices is NaN");
  return std::sqrt(largest);
}

void transform_surrogate(SPSurrogate& surrogate, const Transformation& t) {
  for (Circle& pole : surrogate.poles) pole.center = t.apply(pole.center);
  for (Edge& pier : surrogate.piers) {
    pier.start = t.apply(pier.start);
    pier.end = t.apply(pier.end);
  }
}

}  // namespace

// Shoelace sum in trapezoid form, positive for counter-clockwise order: (0,0), (1,0), (1,1), (0,1)
// adds 0, 0, 2 and 0, giving area 1.
float oriented_area(std::span<const Point> points) {
  const std::size_t n = points.size();
  float sum = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    const Point a = points[k];
    const Point b = points[k + 1 == n ? 0 : k + 1];
    sum += (a.x - b.x) * (a.y + b.y);
  }
  return 0.5f * sum;
}

std::expected<SimplePolygon, std::string> SimplePolygon::try_new(std::vector<Point> points,
                                                                 const StopCheck& stop) {
  if (points.size() < 3) {
    return std::unexpected("Simple polygon must have at least 3 points: " +
                           points_debug_text(points));
  }
  if (has_duplicate_points(points)) {
    return std::unexpected("Simple polygon should not contain duplicate points: " +
                           points_debug_text(points));
  }
  // Runs before any reversal, so the search sees the vertices in the caller's order.
  const auto crossing = detail::first_crossing_edges(points, stop);
  // Asked before the crossing is looked at, so a stopped construction reports the stop text
  // whatever the search returned.
  if (stop_requested(stop)) return std::unexpected(std::string(kConstructionStoppedText));
  if (crossing) {
    return std::unexpected("Simple polygon contains intersecting edges " +
                           std::to_string(crossing->first) + " and " +
                           std::to_string(crossing->second) + ": " + points_debug_text(points));
  }
  float area = oriented_area(points);
  if (area == 0.0f) {
    return std::unexpected("Simple polygon has no area: " + points_debug_text(points));
  }
  if (area < 0.0f) {
    std::reverse(points.begin(), points.end());
    area = -area;
  }

  SimplePolygon polygon;
  polygon.points_ = std::move(points);
  polygon.area_ = area;
  polygon.diameter_ = hull_diameter(polygon.points_);
  // The box must be set before the pole search, which starts from the square around it.
  polygon.refresh_bbox();
  auto poi = pole_search(polygon.points_, polygon.bbox_, {}, stop);
  // A stopped pole search fails with its own text; this check puts the construction's in its
  // place.
  if (stop_requested(stop)) return std::unexpected(std::string(kConstructionStoppedText));
  if (!poi) return std::unexpected(std::move(poi.error()));
  polygon.poi_ = *poi;
  return polygon;
}

const SPSurrogate& SimplePolygon::surrogate() const {
  if (!surrogate_) fatal_error("surrogate not generated");
  return *surrogate_;
}

Edge SimplePolygon::edge(std::size_t i) const {
  if (i >= points_.size()) fatal_error("index out of bounds");
  return detail::ring_edge(points_, i);
}

void SimplePolygon::refresh_bbox() {
  auto box = bounding_rect(points_);
  if (!box) fatal_error(box.error());
  bbox_ = *box;
}

void SimplePolygon::transform(const Transformation& t) {
  for (Point& p : points_) p = t.apply(p);
  poi_.center = t.apply(poi_.center);
  if (surrogate_) transform_surrogate(*surrogate_, t);
  refresh_bbox();
}

// Overwrites this polygon in place from the reference's coordinates, not from its own current
// ones, so rounding does not build up over repeated calls. Vertices, poles and piers are paired by
// index, and area, diameter and radii are not copied, so both polygons must stem from the same
// shape.
void SimplePolygon::transform_from(const SimplePolygon& reference, const Transformation& t) {
  const std::size_t n = std::min(points_.size(), reference.points_.size());
  for (std::size_t i = 0; i < n; ++i) points_[i] = t.apply(reference.points_[i]);
  poi_.center = t.apply(reference.poi_.center);
  if (surrogate_) {
    // Fatal when this polygon has a surrogate and the reference has none.
    const SPSurrogate& from = reference.surrogate();
    SPSurrogate& to = *surrogate_;
    const std::size_t poles = std::min(to.poles.size(), from.poles.size());
    for (std::size_t i = 0; i < poles; ++i) to.poles[i].center = t.apply(from.poles[i].center);
    const std::size_t piers = std::min(to.piers.size(), from.piers.size());
    for (std::size_t i = 0; i < piers; ++i) {
      to.piers[i].start = t.apply(from.piers[i].start);
      to.piers[i].end = t.apply(from.piers[i].end);
    }
  }
  refresh_bbox();
}

SimplePolygon simple_polygon_from_rect(const Rect& rect) {
  // Already counter-clockwise, so try_new keeps the corners in this order.
  auto polygon = SimplePolygon::try_new({{rect.x_min, rect.y_min},
                                         {rect.x_max, rect.y_min},
                                         {rect.x_max, rect.y_max},
                                         {rect.x_min, rect.y_max}});
  if (!polygon) fatal_error(polygon.error());
  return std::move(*polygon);
}

SimplePolygon transform_clone(const SimplePolygon& polygon, const Transformation& t) {
  SimplePolygon copy = polygon;
  copy.transform(t);
  return copy;
}

}  // namespace tivver::geometry
