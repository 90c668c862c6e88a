#include "tivver/quantify/overlap_proxy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "placement_fixtures.hpp"

namespace tivver::quantify {
namespace {

using tivver::testing::rectangle;
using tivver::testing::with_poles;

// A 2 x 2 square centred at (cx, 0) whose surrogate is one pole of radius 1 at its centre.
geometry::SimplePolygon square_with_one_pole(float cx) {
  return with_poles(rectangle(cx - 1, -1, cx + 1, 1), {{{cx, 0}, 1.0f}});
}

TEST(PoleOverlapProxy, TwoSquaresWithOnePoleEach) {
  struct Case {
    float centre_distance;
    double expected;
  };
  // Area 4 and diameter 2 sqrt 2 each: epsilon = 0.028284, shape factor 2.
  const double epsilon = 0.01 * 2 * std::sqrt(2.0);
  const Case cases[] = {
      // Apart by 1: the depth -1 decays to epsilon^2 / (2 epsilon + 1).
      {3.0f, std::sqrt(epsilon * epsilon + M_PI * epsilon * epsilon / (2 * epsilon + 1)) * 2},
      // Overlapping by 1: the depth counts in full.
      {1.0f, std::sqrt(epsilon * epsilon + M_PI) * 2},
  };
  for (const Case& c : cases) {
    const auto a = square_with_one_pole(0);
    const auto b = square_with_one_pole(c.centre_distance);
    EXPECT_NEAR(pole_overlap_proxy(a, b), c.expected, 1e-5) << c.centre_distance;
    EXPECT_NEAR(pole_overlap_proxy(b, a), c.expected, 1e-5) << c.centre_distance;
  }
  EXPECT_NEAR(pole_overlap_proxy(square_with_one_pole(0), square_with_one_pole(3)), 0.11276, 1e-5);
  EXPECT_NEAR(pole_overlap_proxy(square_with_one_pole(0), square_with_one_pole(1)), 3.5454, 1e-4);
}

TEST(PoleOverlapProxy, FallsAsThePolesMoveApartAndStaysPositive) {
  const auto a = square_with_one_pole(0);
  float previous = std::numeric_limits<float>::infinity();
  for (float d = 0.0f; d < 50.0f; d += 0.25f) {
    const float proxy = pole_overlap_proxy(a, square_with_one_pole(d));
    EXPECT_LT(proxy, previous) << d;
    // Never below epsilon x shape factor.
    EXPECT_GE(proxy, 0.01f * 2 * std::sqrt(2.0f) * 2 * 0.9999f) << d;
    previous = proxy;
  }
}

TEST(PoleOverlapTerm, DepthExactlyEpsilonMeetsBothBranches) {
  // Radii 1 and 1 at distance 1.75: depth 0.25, all exact in single precision.
  const geometry::Circle p{{0, 0}, 1.0f};
  const geometry::Circle q{{1.75f, 0}, 1.0f};
  const float epsilon = 0.25f;
  EXPECT_EQ(pole_overlap_term(p, q, epsilon), 0.25f);
  EXPECT_EQ((epsilon * epsilon) / (2 * epsilon - 0.25f), 0.25f);
  // Just below epsilon the decayed branch continues from the same value.
  const geometry::Circle q_apart{{1.7500001f, 0}, 1.0f};
  EXPECT_NEAR(pole_overlap_term(p, q_apart, epsilon), 0.25f, 1e-6f);
  EXPECT_LT(pole_overlap_term(p, q_apart, epsilon), 0.25f);
  // The smaller radius scales the term.
  EXPECT_EQ(pole_overlap_term({{0, 0}, 0.5f}, {{1.25f, 0}, 1.0f}, epsilon), 0.5f * 0.25f);
}

TEST(ExteriorOverlapProxy, MeasuresTheBoxOutsideTheContainer) {
  const geometry::Rect container{0, 0, 10, 10};
  const auto proxy_of = [&](float x_min, float y_min, float x_max, float y_max) {
    return exterior_overlap_proxy(rectangle(x_min, y_min, x_max, y_max), container);
  };
  // sqrt(sqrt(area)^2) x 2 sqrt(m), area = box area = 4 for a 2 x 2 box.
  const auto expected = [](double m) { return 2.0 * 2.0 * std::sqrt(m); };
  struct Case {
    const char* name;
    float x_min, y_min, x_max, y_max;
    double m;
  };
  const Case cases[] = {
      {"half outside", 9, 4, 11, 6, 0.0001 * 4 + 2},
      {"a sliver outside", 8.0078125f, 4, 10.0078125f, 6, 0.0001 * 4 + 0.015625},
      {"inside", 4, 4, 6, 6, 0.0001 * 4},
      // Box centres (21, 5) and (5, 5).
      {"entirely outside", 20, 4, 22, 6, 4 + 16},
      {"touching from outside", 10, 4, 12, 6, 4 + 6},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(proxy_of(c.x_min, c.y_min, c.x_max, c.y_max), expected(c.m),
                1e-4 * expected(c.m))
        << c.name;
  }
  // Entirely outside, the value keeps falling on the way back.
  float previous = std::numeric_limits<float>::infinity();
  for (float x = 40; x >= 10; x -= 1) {
    const float proxy = proxy_of(x, 4, x + 2, 6);
    EXPECT_LT(proxy, previous) << x;
    previous = proxy;
  }
  // A sliver never gives 0.
  EXPECT_GT(proxy_of(8.0f, 4, 10.000001f, 6), 0.0f);
}

TEST(ExteriorOverlapProxy, NanContainerBoundsGiveWayToTheShape) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto shape = rectangle(9, 4, 11, 6);
  const geometry::Rect with_nan{nan, 0, 10, nan};
  // Intersection x from 9 (shape) to 10, y from 4 to 6 (shape): 2 of the box is outside.
  EXPECT_NEAR(exterior_overlap_proxy(shape, with_nan), 4 * std::sqrt(0.0004 + 2), 1e-4);
}

}  // namespace
}  // namespace tivver::quantify
