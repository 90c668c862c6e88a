#pragma once
// Circles: poles of inaccessibility and the poles of fail-fast surrogates.

#include <cmath>
#include <expected>
#include <string>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

// Invariant: finite centre, finite radius that is not negative (-0.0 is accepted).
struct Circle {
  Point center;
  float radius = 0;

  static std::expected<Circle, std::string> try_new(Point center, float radius);

  friend bool operator==(const Circle& a, const Circle& b) = default;
};

// The boundary counts as inside.
inline bool contains_point(const Circle& circle, Point p) {
  return circle.radius * circle.radius >= squared_distance(circle.center, p);
}

inline float distance_to_boundary(const Circle& circle, Point p) {
  return std::fabs(circle.radius - distance(circle.center, p));
}

}  // namespace tivver::geometry
