#pragma once
// A 2-D affine map (a, b, c, d, e, f): (x, y) → (a·x + c·y + e, b·x + d·y + f), the order SVG
// uses for `matrix(...)`. Block insertion, unit scaling and SVG transforms are all of this form.

#include <cmath>

namespace brennholt::exchange {

struct Vec2 {
  double x = 0;
  double y = 0;
};

inline Vec2 operator+(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
inline Vec2 operator-(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
inline Vec2 operator*(double k, Vec2 p) { return {k * p.x, k * p.y}; }
inline double dot(Vec2 p, Vec2 q) { return p.x * q.x + p.y * q.y; }
inline double cross(Vec2 p, Vec2 q) { return p.x * q.y - p.y * q.x; }
inline double length(Vec2 p) { return std::hypot(p.x, p.y); }
inline double distance(Vec2 p, Vec2 q) { return length(p - q); }

struct Affine2D {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static constexpr Affine2D identity() { return {}; }
  static constexpr Affine2D scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static constexpr Affine2D translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  // Counter-clockwise by `degrees`.
  static Affine2D rotation_degrees(double degrees);

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The linear part only: directions and offsets.
  Vec2 apply_linear(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  double determinant() const { return a * d - b * c; }
  // The uniform scale of a similarity: the length of the first column.
  double scale() const { return std::hypot(a, b); }
  bool reflects() const { return determinant() < 0; }
};

// `first`, then `second`.
Affine2D compose_affine(const Affine2D& first, const Affine2D& second);

}  // namespace brennholt::exchange
