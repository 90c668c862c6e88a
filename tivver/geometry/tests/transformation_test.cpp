/*
 * Checks rigid motions in both forms, matrix and rotation plus translation, against hand-worked
 * points and against each other. Exact comparison serves where both sides go through the same
 * float operations or plain copies, and a tolerance where sine, cosine or rounding can differ. The
 * death tests expect exit code 101 and the matching message.
 */
#include "tivver/geometry/transformation.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace tivver::geometry {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = std::numbers::pi_v<float>;

TEST(Transformation, FromDtRotatesThenTranslates) {
  const Transformation t = transformation_from_dt(DTransformation::create(0, {3, 4}));
  EXPECT_EQ(t.apply({1, 1}), (Point{4, 5}));
  const Transformation quarter = transformation_from_dt(DTransformation::create(kPi / 2, {1, 0}));
  // (1, 0) turns to (0, 1) and then shifts by (1, 0) to (1, 1); the float cosine of kPi / 2 is not
  // exactly 0, hence the tolerance.
  const Point p = quarter.apply({1, 0});
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
}

TEST(Transformation, DComposeAppliesFirstThenSecond) {
  const DTransformation first = DTransformation::create(0, {-2, -3});
  const DTransformation second = DTransformation::create(kPi / 2, {10, 0});
  const DTransformation both = d_transformation_compose(first, second);
  EXPECT_FLOAT_EQ(both.rotation, kPi / 2);
  // The second rotation also turns the first shift: (-2, -3) becomes (3, -2), and adding (10, 0)
  // gives (13, -2).
  EXPECT_FLOAT_EQ(both.translation.x, 13.0f);
  EXPECT_FLOAT_EQ(both.translation.y, -2.0f);
  const Point moved = transformation_from_dt(both).apply({2, 3});
  EXPECT_NEAR(moved.x, 10.0f, 1e-5f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
}

TEST(Transformation, RandomCompositionsKeepRigidForm) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-kPi, kPi);
  std::uniform_real_distribution<float> shift(-1000, 1000);
  Transformation t = Transformation::identity();
  DTransformation accumulated{};
  for (int i = 0; i < 20; ++i) {
    const DTransformation step = DTransformation::create(angle(random), {shift(random), shift(random)});
    t = transformation_compose(t, step);
    accumulated = d_transformation_compose(accumulated, step);
    // Each step multiplies from the left by a matrix with bottom row (0, 0, 1), which passes t's
    // bottom row through without rounding.
    EXPECT_EQ(t.m[2][0], 0.0f);
    EXPECT_EQ(t.m[2][1], 0.0f);
    EXPECT_EQ(t.m[2][2], 1.0f);
  }
  // The matrix and the decomposed chain describe the same motion.
  const Point p{12.5f, -7.25f};
  const Point via_matrix = t.apply(p);
  const Point via_decomposed = transformation_from_dt(accumulated).apply(p);
  // The decomposed chain goes back through atan2, sine and cosine at each step, so its rounding
  // drifts from the matrix's while single shifts reach up to 1000.
  EXPECT_NEAR(via_matrix.x, via_decomposed.x, 0.05f);
  EXPECT_NEAR(via_matrix.y, via_decomposed.y, 0.05f);
}

TEST(Transformation, ThenRotateInverseAndDecompose) {
  const DTransformation a = DTransformation::create(0.7f, {5, -2});
  const DTransformation b = DTransformation::create(-2.1f, {-1, 8});
  EXPECT_EQ(transformation_then(transformation_from_dt(a), transformation_from_dt(b)),
            transformation_compose(transformation_from_dt(a), b));
  EXPECT_EQ(transformation_rotate(Transformation::identity(), 0.7f),
            transformation_from_dt(DTransformation::create(0.7f, {0, 0})));

  const Transformation t = transformation_from_dt(a);
  const Transformation round_trip = transformation_then(t, transformation_inverse(t));
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(round_trip.m[r][k], r == k ? 1.0f : 0.0f, 1e-6f);
  }

  const DTransformation decomposed = decompose_transformation(transformation_from_dt(b));
  // -2.1 lies within [-pi, pi], so atan2 gives it back; an angle outside would return shifted by
  // full turns.
  EXPECT_FLOAT_EQ(decomposed.rotation, -2.1f);
  EXPECT_EQ(decomposed.translation, (Point{-1, 8}));
}

TEST(TransformationDeathTest, NaNIsFatal) {
  const auto exits_with = [](auto&& action, const char* message) {
    EXPECT_EXIT(action(), ::testing::ExitedWithCode(101), message);
  };
  // The rotation is checked before the translation.
  exits_with([] { DTransformation::create(kNaN, {kNaN, kNaN}); }, "rotation is NaN");
  exits_with([] { DTransformation::create(0, {kNaN, kNaN}); }, "translation.0 is NaN");
  exits_with([] { DTransformation::create(0, {0, kNaN}); }, "translation.1 is NaN");
  // Aggregate initialization does not go through create, so here it is the matrix construction
  // that finds the NaN.
  exits_with([] { transformation_from_dt(DTransformation{kNaN, {0, 0}}); }, "cos is NaN");
  exits_with([] { transformation_from_dt(DTransformation{0, {kNaN, 0}}); }, "tx is NaN");
  exits_with([] { transformation_from_dt(DTransformation{0, {0, kNaN}}); }, "ty is NaN");
  // 0 x infinity inside the product.
  exits_with(
      [] {
        // An infinite shift is accepted by the matrix construction; the NaN arises when the second
        // matrix's sine of 0 multiplies it.
        const float inf = std::numeric_limits<float>::infinity();
        transformation_compose(transformation_from_dt(DTransformation{0, {inf, 0}}),
                               DTransformation{0, {0, 0}});
      },
      "produced NaN");
}

}  // namespace
}  // namespace tivver::geometry
