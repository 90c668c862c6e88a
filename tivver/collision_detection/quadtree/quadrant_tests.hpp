#pragma once
// The geometric tests of the quadtree walks: which quadrants a query edge or circle touches,
// and whether it touches the edges a Partial record holds. Inline: they run on every node of
// every query.

#include <array>
#include <optional>

#include "tivver/collision_detection/quadtree/qt_hazard.hpp"
#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::collision_detection {

using Touched = std::array<bool, 4>;

namespace quadtree_detail {

inline float min_of(float a, float b) { return a < b ? a : b; }
inline float max_of(float a, float b) { return a < b ? b : a; }

struct Box {
  float x_min, y_min, x_max, y_max;
};

inline Box edge_box(const geometry::Edge& e) {
  return {min_of(e.start.x, e.end.x), min_of(e.start.y, e.end.y), max_of(e.start.x, e.end.x),
          max_of(e.start.y, e.end.y)};
}

// Borders included.
inline bool overlaps(const Box& b, const geometry::Rect& r) {
  return b.x_min <= r.x_max && b.x_max >= r.x_min && b.y_min <= r.y_max && b.y_max >= r.y_min;
}

inline bool inside(geometry::Point p, const geometry::Rect& r) {
  return p.x >= r.x_min && p.x <= r.x_max && p.y >= r.y_min && p.y <= r.y_max;
}

inline float cross(geometry::Point a, geometry::Point b) { return a.x * b.y - a.y * b.x; }

// Whether the rectangle's corners all lie strictly on one side of the edge's line.
inline bool corners_on_one_side(const geometry::Edge& e, const geometry::Rect& r) {
  const geometry::Point d = e.end - e.start;
  const std::array<geometry::Point, 4> corners = {{{r.x_min, r.y_min},
                                                   {r.x_max, r.y_min},
                                                   {r.x_max, r.y_max},
                                                   {r.x_min, r.y_max}}};
  bool all_negative = true;
  bool all_positive = true;
  for (const geometry::Point& c : corners) {
    const float side = cross(c - e.start, d);
    all_negative = all_negative && side < 0.0f;
    all_positive = all_positive && side > 0.0f;
  }
  return all_negative || all_positive;
}

// Parameter along `side`, from its start, where `edge` crosses it; nothing when they are
// parallel or do not meet within both segments.
inline std::optional<float> crossing_parameter(const geometry::Edge& side,
                                               const geometry::Edge& edge) {
  const geometry::Point r = side.end - side.start;
  const geometry::Point s = edge.end - edge.start;
  const float den = cross(r, s);
  if (den == 0.0f) return std::nullopt;
  const geometry::Point w = edge.start - side.start;
  const float t = cross(w, s) / den;
  if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
  const float u = cross(w, r) / den;
  if (!(u >= 0.0f && u <= 1.0f)) return std::nullopt;
  return t;
}

// Squared distance from p to the nearest point of the rectangle (0 inside).
inline float squared_distance_to_rect(geometry::Point p, const geometry::Rect& r) {
  const float dx = max_of(max_of(r.x_min - p.x, 0.0f), p.x - r.x_max);
  const float dy = max_of(max_of(r.y_min - p.y, 0.0f), p.y - r.y_max);
  return dx * dx + dy * dy;
}

// Squared distance from p to the segment: projection clamped to [0, 1]; a zero-length edge
// counts as its start.
inline float squared_distance_to_edge(const geometry::Edge& edge, geometry::Point p) {
  const geometry::Point l = edge.end - edge.start;
  const float q = l.x * l.x + l.y * l.y;
  geometry::Point closest = edge.start;
  if (q != 0.0f) {
    const float t = ((p.x - edge.start.x) * l.x + (p.y - edge.start.y) * l.y) / q;
    if (t > 1.0f) {
      closest = edge.end;
    } else if (t >= 0.0f) {
      closest = edge.start + l * t;
    }
  }
  return geometry::squared_distance(p, closest);
}

// Quadrant i (order of geometry::quadrants) of `parent`, whose shared corner is `centre`.
inline geometry::Rect quadrant_rect(const geometry::Rect& parent, geometry::Point centre,
                                    std::size_t i) {
  switch (i) {
    case 0:
      return {centre.x, centre.y, parent.x_max, parent.y_max};
    case 1:
      return {parent.x_min, centre.y, centre.x, parent.y_max};
    case 2:
      return {parent.x_min, parent.y_min, centre.x, centre.y};
    default:
      return {centre.x, parent.y_min, parent.x_max, centre.y};
  }
}

}  // namespace quadtree_detail

// Whether an edge touches a closed rectangle: the boxes overlap and either an end point lies
// in the rectangle or the rectangle's corners do not all lie strictly on one side of the line.
inline bool edge_touches_rect(const geometry::Edge& e, const geometry::Rect& r) {
  using namespace quadtree_detail;
  if (!overlaps(edge_box(e), r)) return false;
  if (inside(e.start, r) || inside(e.end, r)) return true;
  return !corners_on_one_side(e, r);
}

// The quadrants are given by their parent and the corner they share (its centre), in the order
// of geometry::quadrants.

// Quadrants that the circle reaches; touching counts.
inline Touched circle_quadrants(const geometry::Circle& circle, const geometry::Rect& parent,
                                geometry::Point centre) {
  const float r2 = circle.radius * circle.radius;
  Touched touched{};
  for (std::size_t i = 0; i < 4; ++i) {
    touched[i] = quadtree_detail::squared_distance_to_rect(
                     circle.center, quadtree_detail::quadrant_rect(parent, centre, i)) <= r2;
  }
  return touched;
}

// Quadrants that the edge intersects, settled cheapest first: boxes and end points, then
// crossings of the parent's sides, then of its centre lines.
Touched edge_quadrants(const geometry::Edge& edge, const geometry::Rect& parent,
                       geometry::Point centre);

// geometry::collides_with (e1, e2) with e1's box computed once by the caller: a query edge
// meets many record edges.
inline bool segments_collide(const geometry::Edge& e1, const quadtree_detail::Box& b1,
                             const geometry::Edge& e2) {
  using namespace quadtree_detail;
  const Box b2 = edge_box(e2);
  if (min_of(b1.x_max, b2.x_max) < max_of(b1.x_min, b2.x_min)) return false;
  if (min_of(b1.y_max, b2.y_max) < max_of(b1.y_min, b2.y_min)) return false;
  const geometry::Point d1 = e1.end - e1.start;
  const geometry::Point d2 = e2.end - e2.start;
  const float den = d2.y * d1.x - d1.y * d2.x;
  if (den == 0.0f) return false;
  const geometry::Point w = e1.end - e2.end;
  const float t = (d2.y * w.x - d2.x * w.y) / den;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  const float s = (d1.y * w.x - d1.x * w.y) / den;
  return s >= 0.0f && s <= 1.0f;
}

// Whether the query edge (with its box) crosses one of the record's edges (touching counts,
// parallel segments never do); the record's box and the side test of its corners reject
// most edges first.
inline bool partial_edge_collides(const QTHazard& record, const geometry::Edge& edge,
                                  const quadtree_detail::Box& edge_box) {
  using namespace quadtree_detail;
  const geometry::Rect& box = record.partial_bbox;
  if (!overlaps(edge_box, box)) return false;
  if (!inside(edge.start, box) && !inside(edge.end, box) && corners_on_one_side(edge, box)) {
    return false;
  }
  for (const geometry::Edge& other : record.partial_edges) {
    if (segments_collide(edge, edge_box, other)) return true;
  }
  return false;
}

inline bool partial_edge_collides(const QTHazard& record, const geometry::Edge& edge) {
  return partial_edge_collides(record, edge, quadtree_detail::edge_box(edge));
}

// Whether one of the record's edges comes within the circle's radius; touching counts.
inline bool partial_circle_collides(const QTHazard& record, const geometry::Circle& circle) {
  using namespace quadtree_detail;
  const float r2 = circle.radius * circle.radius;
  if (squared_distance_to_rect(circle.center, record.partial_bbox) > r2) return false;
  for (const geometry::Edge& other : record.partial_edges) {
    // An edge whose box is out of reach is out of reach itself; this spares the projection.
    const Box box = edge_box(other);
    const float dx = max_of(max_of(box.x_min - circle.center.x, 0.0f), circle.center.x - box.x_max);
    const float dy = max_of(max_of(box.y_min - circle.center.y, 0.0f), circle.center.y - box.y_max);
    if (dx * dx + dy * dy > r2) continue;
    if (squared_distance_to_edge(other, circle.center) <= r2) return true;
  }
  return false;
}

}  // namespace tivver::collision_detection
