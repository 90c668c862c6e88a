#pragma once
// A directed straight segment and the one segment-intersection test that all engine geometry
// shares, so that polygon checks, simplification and collision queries agree on every
// touching case.

#include <expected>
#include <optional>
#include <string>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

// Invariant: start != end. Built checked with try_new; the polygon code builds its own edges
// from distinct vertices directly.
struct Edge {
  Point start;
  Point end;

  static std::expected<Edge, std::string> try_new(Point start, Point end);

  friend bool operator==(const Edge& a, const Edge& b) = default;
};

// Whether the segments intersect or touch; touching at an end point counts. Parallel and
// collinear segments never collide (the determinant is exactly zero), and a NaN coordinate
// never collides.
inline bool collides_with(const Edge& e1, const Edge& e2) {
  const float e1_x_min = e1.start.x < e1.end.x ? e1.start.x : e1.end.x;
  const float e1_x_max = e1.start.x < e1.end.x ? e1.end.x : e1.start.x;
  const float e2_x_min = e2.start.x < e2.end.x ? e2.start.x : e2.end.x;
  const float e2_x_max = e2.start.x < e2.end.x ? e2.end.x : e2.start.x;
  if ((e1_x_max < e2_x_max ? e1_x_max : e2_x_max) < (e1_x_min > e2_x_min ? e1_x_min : e2_x_min)) {
    return false;
  }
  const float e1_y_min = e1.start.y < e1.end.y ? e1.start.y : e1.end.y;
  const float e1_y_max = e1.start.y < e1.end.y ? e1.end.y : e1.start.y;
  const float e2_y_min = e2.start.y < e2.end.y ? e2.start.y : e2.end.y;
  const float e2_y_max = e2.start.y < e2.end.y ? e2.end.y : e2.start.y;
  if ((e1_y_max < e2_y_max ? e1_y_max : e2_y_max) < (e1_y_min > e2_y_min ? e1_y_min : e2_y_min)) {
    return false;
  }
  const Point d1 = e1.end - e1.start;
  const Point d2 = e2.end - e2.start;
  const float den = d2.y * d1.x - d1.y * d2.x;
  if (den == 0.0f) return false;
  // Both parameters measure back from the segments' end points.
  const Point w = e1.end - e2.end;
  const float t = (d2.y * w.x - d2.x * w.y) / den;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  const float s = (d1.y * w.x - d1.x * w.y) / den;
  return s >= 0.0f && s <= 1.0f;
}

// The intersection point under the same test as collides_with.
std::optional<Point> collides_at(const Edge& e1, const Edge& e2);

// Distance from p to the closest point of the segment.
float distance_to(const Edge& edge, Point p);

}  // namespace tivver::geometry
