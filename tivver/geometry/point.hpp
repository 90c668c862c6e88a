#pragma once
// A position in the plane, in single precision like all engine geometry.

#include <cmath>
#include <span>
#include <string>

namespace tivver::geometry {

struct Point {
  float x = 0;
  float y = 0;

  friend bool operator==(Point a, Point b) = default;
};

inline Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point operator-(Point a, Point b) {
  return {a.x - b.x, a.y - b.y};
}
inline Point operator*(Point a, float factor) {
  return {a.x * factor, a.y * factor};
}

inline float squared_distance(Point a, Point b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

inline float distance(Point a, Point b) {
  return std::sqrt(squared_distance(a, b));
}

// "Point(1.0, 2.5)": the form points take inside error messages.
std::string point_debug_text(Point p);
// "[Point(0.0, 0.0), Point(1.0, 0.0)]"
std::string points_debug_text(std::span<const Point> points);

}  // namespace tivver::geometry
