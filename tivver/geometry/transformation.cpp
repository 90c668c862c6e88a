/*
 * Builds, multiplies, inverts and decomposes 3 x 3 motion matrices in single precision, and calls
 * fatal_error as soon as a checked step yields NaN. Composition and rotation both turn their
 * argument into a matrix with rigid_matrix and go through transformation_then, which puts the
 * later motion on the left. The decomposed form is composed by way of matrices and read back with
 * atan2.
 */
#include "tivver/geometry/transformation.hpp"

#include <cmath>
#include <string>

#include "tivver/geometry/float_text.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

[[noreturn]] void nan_result(float a, char operation, float b) {
  fatal_error("operation on two non-NaN values produced NaN: " + float_text(a) + " " +
              operation + " " + float_text(b));
}

// With operands that are not NaN, only 0 times infinity is fatal; an overflow to infinity passes.
float checked_mul(float a, float b) {
  const float r = a * b;
  if (std::isnan(r)) nan_result(a, '*', b);
  return r;
}

float checked_add(float a, float b) {
  const float r = a + b;
  if (std::isnan(r)) nan_result(a, '+', b);
  return r;
}

float checked_sub(float a, float b) {
  const float r = a - b;
  if (std::isnan(r)) nan_result(a, '-', b);
  return r;
}

// 0 / 0 and infinity / infinity are fatal, while a nonzero finite value over 0 gives infinity and
// passes.
float checked_div(float a, float b) {
  const float r = a / b;
  if (std::isnan(r)) nan_result(a, '/', b);
  return r;
}

// (a x b)[r][k] = (a[r][0] b[0][k] + a[r][1] b[1][k]) + a[r][2] b[2][k], each step checked.
Matrix checked_product(const Matrix& a, const Matrix& b) {
  Matrix result{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) {
      const float sum01 = checked_add(checked_mul(a[r][0], b[0][k]), checked_mul(a[r][1], b[1][k]));
      result[r][k] = checked_add(sum01, checked_mul(a[r][2], b[2][k]));
    }
  }
  return result;
}

Transformation rigid_matrix(float rotation, float tx, float ty) {
  const float s = std::sin(rotation);
  const float c = std::cos(rotation);
  // An infinite angle passes DTransformation::create but has no cosine, so it stops here. The
  // order of the checks decides which message appears when several values are NaN.
  if (std::isnan(c)) fatal_error("cos is NaN");
  if (std::isnan(s)) fatal_error("sin is NaN");
  if (std::isnan(tx)) fatal_error("tx is NaN");
  if (std::isnan(ty)) fatal_error("ty is NaN");
  Transformation t;
  t.m = {{{c, -s, tx}, {s, c, ty}, {0.0f, 0.0f, 1.0f}}};
  return t;
}

// 2 x 2 determinant a d - b c, checked.
float checked_det2(float a, float b, float c, float d) {
  return checked_sub(checked_mul(a, d), checked_mul(b, c));
}

}  // namespace

DTransformation DTransformation::create(float rotation, Point translation) {
  if (std::isnan(rotation)) fatal_error("rotation is NaN");
  if (std::isnan(translation.x)) fatal_error("translation.0 is NaN");
  if (std::isnan(translation.y)) fatal_error("translation.1 is NaN");
  return DTransformation{rotation, translation};
}

Transformation Transformation::identity() {
  Transformation t;
  t.m = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  return t;
}

Transformation transformation_from_dt(const DTransformation& dt) {
  return rigid_matrix(dt.rotation, dt.translation.x, dt.translation.y);
}

Transformation transformation_compose(const Transformation& t, const DTransformation& dt) {
  return transformation_then(t, transformation_from_dt(dt));
}

Transformation transformation_rotate(const Transformation& t, float angle) {
  return transformation_then(t, rigid_matrix(angle, 0.0f, 0.0f));
}

Transformation transformation_then(const Transformation& first, const Transformation& second) {
  Transformation result;
  // Points are column vectors, so the factor on the right acts first; swapped, the second shift
  // would be turned by the first rotation.
  result.m = checked_product(second.m, first.m);
  return result;
}

Transformation transformation_inverse(const Transformation& t) {
  const Matrix& a = t.m;
  // Cofactors of the first column give the determinant; the adjugate divided by it is the
  // inverse.
  Matrix adjugate{};
  adjugate[0][0] = checked_det2(a[1][1], a[1][2], a[2][1], a[2][2]);
  // Where a cofactor carries a minus sign, the columns are swapped instead of negating the result:
  // this is a02 a21 - a01 a22. For a pure shift by (3, 4) the last column comes out as (-3, -4,
  // 1).
  adjugate[0][1] = checked_det2(a[0][2], a[0][1], a[2][2], a[2][1]);
  adjugate[0][2] = checked_det2(a[0][1], a[0][2], a[1][1], a[1][2]);
  adjugate[1][0] = checked_det2(a[1][2], a[1][0], a[2][2], a[2][0]);
  adjugate[1][1] = checked_det2(a[0][0], a[0][2], a[2][0], a[2][2]);
  adjugate[1][2] = checked_det2(a[0][2], a[0][0], a[1][2], a[1][0]);
  adjugate[2][0] = checked_det2(a[1][0], a[1][1], a[2][0], a[2][1]);
  adjugate[2][1] = checked_det2(a[0][1], a[0][0], a[2][1], a[2][0]);
  adjugate[2][2] = checked_det2(a[0][0], a[0][1], a[1][0], a[1][1]);
  // Expands along the first row of a, whose cofactors form the first column of the adjugate. For a
  // rigid matrix this is cos² + sin², about 1.
  const float determinant =
      checked_add(checked_add(checked_mul(a[0][0], adjugate[0][0]),
                              checked_mul(a[0][1], adjugate[1][0])),
                  checked_mul(a[0][2], adjugate[2][0]));
  Transformation inverse;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) inverse.m[r][k] = checked_div(adjugate[r][k], determinant);
  }
  return inverse;
}

DTransformation decompose_transformation(const Transformation& t) {
  // The angle comes from the first column alone, so the matrix must be rigid; a scale would be
  // lost. atan2 uses both signs and so tells the four quadrants apart.
  return DTransformation::create(std::atan2(t.m[1][0], t.m[0][0]), {t.m[0][2], t.m[1][2]});
}

DTransformation d_transformation_compose(const DTransformation& first,
                                         const DTransformation& second) {
  // Going through matrices brings the angle back into [-pi, pi]: rotations 3 and 1 add up to 4 and
  // come back as about -2.283.
  const Transformation combined =
      transformation_compose(transformation_compose(Transformation::identity(), first), second);
  return decompose_transformation(combined);
}

}  // namespace tivver::geometry
