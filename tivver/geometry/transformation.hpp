#pragma once
// Rigid motions: a rotation about the origin followed by a translation. Placements store the
// decomposed form; shapes are moved with the matrix form. No value of either form is ever
// NaN: every construction and every matrix operation is checked, and a NaN is a fatal error.

#include <array>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

struct DTransformation {
  float rotation = 0;  // radians, counter-clockwise
  Point translation;

  // Checked construction: a NaN rotation, then a NaN x, then a NaN y is fatal.
  static DTransformation create(float rotation, Point translation);

  friend bool operator==(const DTransformation& a, const DTransformation& b) = default;
};

// A 3 x 3 matrix, row-major. Rigid ones read (cos, -sin, tx), (sin, cos, ty), (0, 0, 1).
struct Transformation {
  std::array<std::array<float, 3>, 3> m{};

  static Transformation identity();

  Point apply(Point p) const {
    return {(m[0][0] * p.x + m[0][1] * p.y) + m[0][2], (m[1][0] * p.x + m[1][1] * p.y) + m[1][2]};
  }

  friend bool operator==(const Transformation& a, const Transformation& b) = default;
};

// The matrix of dt: its rotation first, then its translation.
Transformation transformation_from_dt(const DTransformation& dt);

// Applies t first and dt after it: M(dt) x t.
Transformation transformation_compose(const Transformation& t, const DTransformation& dt);

// Applies t first and then the rotation about the origin by angle: R(angle) x t.
Transformation transformation_rotate(const Transformation& t, float angle);

// Applies first and then second: second x first.
Transformation transformation_then(const Transformation& first, const Transformation& second);

Transformation transformation_inverse(const Transformation& t);

// Rotation atan2(m10, m00) in [-pi, pi] and translation (m02, m12), checked like
// DTransformation::create.
DTransformation decompose_transformation(const Transformation& t);

// The decomposed form of the motion that applies first and then second.
DTransformation d_transformation_compose(const DTransformation& first,
                                         const DTransformation& second);

}  // namespace tivver::geometry
