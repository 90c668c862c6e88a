/*
 * Builds rotation maps and folds two maps into one that has the effect of applying them in turn.
 */
#include "exchange/affine2d.hpp"

#include <numbers>

namespace brennholt::exchange {

// 90 degrees gives (0, 1, -1, 0, 0, 0) up to rounding, which sends (1, 0) to (0, 1).
Affine2D Affine2D::rotation_degrees(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double cos_r = std::cos(r);
  const double sin_r = std::sin(r);
  return {cos_r, sin_r, -sin_r, cos_r, 0, 0};
}

// The first map's offset passes through the second's linear part, so order matters: moving by (1,
// 0) and then doubling gives e = 2, the reverse e = 1.
Affine2D compose_affine(const Affine2D& first, const Affine2D& second) {
  const Affine2D& m = first;
  const Affine2D& n = second;
  return {n.a * m.a + n.c * m.b,        n.b * m.a + n.d * m.b,        n.a * m.c + n.c * m.d,
          n.b * m.c + n.d * m.d,        n.a * m.e + n.c * m.f + n.e,  n.b * m.e + n.d * m.f + n.f};
}

}  // namespace brennholt::exchange
