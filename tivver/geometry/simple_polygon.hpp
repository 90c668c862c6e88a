#pragma once
// The shape of every item and of the container: a simple polygon, counter-clockwise, with the
// derived values the collision engine needs at once (box, area, diameter, pole of
// inaccessibility) and an optional fail-fast surrogate. It moves under rigid transformations
// in place, without allocating when it is re-posed from a reference copy.

#include <cstddef>
#include <expected>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <vector>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/fail_fast/sp_surrogate.hpp"
#include "tivver/geometry/point.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/transformation.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

inline constexpr char kConstructionStoppedText[] = "the polygon check was stopped";

// Invariants: at least 3 vertices, no two identical, no touching or crossing of non-adjacent
// edges, counter-clockwise with positive area, the first vertex not repeated at the end.
class SimplePolygon {
 public:
  // Checks, in this order: at least 3 points, no duplicate point (bit patterns), no
  // intersecting non-adjacent edges, a non-zero area; a clockwise list is reversed. The
  // error texts carry the list as received. The crossing check polls `stop`; a stop ends
  // the construction with kConstructionStoppedText.
  static std::expected<SimplePolygon, std::string> try_new(std::vector<Point> points,
                                                           const StopCheck& stop = {});

  const std::vector<Point>& points() const { return points_; }
  std::size_t vertex_count() const { return points_.size(); }
  const Rect& bbox() const { return bbox_; }
  float area() const { return area_; }
  float diameter() const { return diameter_; }
  const Circle& poi() const { return poi_; }

  bool has_surrogate() const { return surrogate_.has_value(); }
  // A polygon without surrogate here is a broken invariant: fatal "surrogate not generated".
  const SPSurrogate& surrogate() const;
  void set_surrogate(SPSurrogate surrogate) { surrogate_ = std::move(surrogate); }
  void remove_surrogate() { surrogate_.reset(); }

  // Edge i runs from vertex i to vertex i + 1 (the last one closes to vertex 0); i beyond the
  // last edge is fatal "index out of bounds".
  Edge edge(std::size_t i) const;
  // Edge 0 to edge n - 1.
  auto edges() const {
    return std::views::iota(std::size_t{0}, points_.size()) |
           std::views::transform([this](std::size_t i) { return detail::ring_edge(points_, i); });
  }

  // Point-in-polygon by ray crossings; see detail::ring_contains_point for the boundary rule.
  bool contains_point(Point p) const { return detail::ring_contains_point(points_, bbox_, p); }

  // Moves the vertices, the pole's centre and the surrogate's poles and piers; recomputes the
  // box. Area, diameter and radii stay: the transformations used are rigid.
  void transform(const Transformation& t);

  // Overwrites this polygon with `reference` moved by t, pairwise into the existing buffers
  // (both are copies of one shape), so a working copy can be re-posed without allocating.
  // A surrogate here needs one in the reference: fatal "surrogate not generated".
  void transform_from(const SimplePolygon& reference, const Transformation& t);

 private:
  SimplePolygon() = default;
  void refresh_bbox();

  std::vector<Point> points_;
  Rect bbox_;
  float area_ = 0;
  float diameter_ = 0;
  Circle poi_;
  std::optional<SPSurrogate> surrogate_;
};

// The corners (x_min, y_min), (x_max, y_min), (x_max, y_max), (x_min, y_max); a rectangle that
// does not give a polygon is fatal.
SimplePolygon simple_polygon_from_rect(const Rect& rect);

// A transformed deep copy.
SimplePolygon transform_clone(const SimplePolygon& polygon, const Transformation& t);

// Oriented shoelace area, accumulated in single precision in vertex order with the closing
// term last: positive for a counter-clockwise ring.
float oriented_area(std::span<const Point> points);

}  // namespace tivver::geometry
