// Point, Edge, Rect, Circle and linspace.

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/float_text.hpp"
#include "tivver/geometry/linspace.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry {
namespace {

// Holds the small geometry types and their free functions to results worked out by hand, with no
// state shared between tests beyond these two constants. Checked constructors give back either a
// value or an error text, and the tests compare those texts character by character, so wording and
// number format are fixed too. Brace-built values skip those checks, which lets a test use shapes
// that try_new would refuse. Exact comparison demands the very same float, while EXPECT_FLOAT_EQ
// leaves room for a few rounding steps.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(FloatText, ShortestRoundTripWithoutExponent) {
  struct Case {
    float value;
    const char* plain;
    const char* debug;
  };
  // The two forms differ for finite whole values, where the debug form adds ".0". Digits are the
  // fewest that read back as the same float: 3e10f is stored as 30000001024, yet 30000000000
  // rounds to that float too, so the shorter text wins.
  const Case cases[] = {
      {10.0f, "10", "10.0"},       {0.5f, "0.5", "0.5"},
      {-1.0f, "-1", "-1.0"},       {0.1f, "0.1", "0.1"},
      {-0.0f, "-0", "-0.0"},       {1e-8f, "0.00000001", "0.00000001"},
      {3e10f, "30000000000", "30000000000.0"},
      {kNaN, "NaN", "NaN"},        {-kInf, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(float_text(c.value), c.plain);
    EXPECT_EQ(float_debug_text(c.value), c.debug);
  }
  EXPECT_EQ(points_debug_text(std::vector<Point>{{1, 2.5f}, {0, -3}}),
            "[Point(1.0, 2.5), Point(0.0, -3.0)]");
}

TEST(Edge, TryNewRefusesDegenerateEdge) {
  const auto edge = Edge::try_new({1, 2}, {1, 2});
  ASSERT_FALSE(edge);
  EXPECT_EQ(edge.error(), "degenerate edge, Point(1.0, 2.0) == Point(1.0, 2.0)");
  EXPECT_TRUE(Edge::try_new({1, 2}, {1, 3}));
}

// Collinear segments count as not colliding even where they overlap, so a caller that cares must
// catch them another way. The answer must not depend on argument order, and collides_at must find
// a point exactly when collides_with says true.
TEST(Edge, CollidesWithTouchingButNotCollinear) {
  struct Case {
    const char* name;
    Edge a;
    Edge b;
    bool expected;
  };
  // In "boxes touch, segments apart" the boxes share just (1, 0), which is on b but not on a, so a
  // box test alone would wrongly report a collision.
  const Case cases[] = {
      {"crossing", {{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true},
      {"shared end point", {{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}, true},
      {"end on interior", {{0, 0}, {2, 0}}, {{1, 0}, {1, 5}}, true},
      {"collinear overlapping", {{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, false},
      {"parallel", {{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}, false},
      {"boxes touch, segments apart", {{0, 0}, {1, 1}}, {{1, 0}, {2, -1}}, false},
      {"boxes touch at a shared corner point", {{0, 0}, {1, 1}}, {{1, 1}, {2, 5}}, true},
      {"apart", {{0, 0}, {1, 0}}, {{3, 3}, {4, 4}}, false},
      {"nearly meeting", {{0, 0}, {1, 0}}, {{1.0001f, -1}, {1.0001f, 1}}, false},
      {"NaN coordinate", {{0, 0}, {kNaN, 2}}, {{0, 2}, {2, 0}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collides_with(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(collides_with(c.b, c.a), c.expected) << c.name << " (swapped)";
    EXPECT_EQ(collides_at(c.a, c.b).has_value(), c.expected) << c.name;
  }
}

TEST(Edge, CollidesAtGivesTheIntersectionPoint) {
  const auto p = collides_at({{0, 0}, {2, 2}}, {{0, 2}, {2, 0}});
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (Point{1, 1}));
  // An empty optional never equals a Point, so this also fails if no collision is found.
  EXPECT_EQ(collides_at({{0, 0}, {2, 0}}, {{2, 0}, {2, 3}}), (Point{2, 0}));
}

// The closest point is held between the two ends: (-3, 4) is 3 before the start and 4 above it, so
// the distance is 5, not the 4 to the infinite line.
TEST(Edge, DistanceToClosestPoint) {
  const Edge edge{{0, 0}, {10, 0}};
  EXPECT_FLOAT_EQ(distance_to(edge, {5, 3}), 3.0f);
  EXPECT_FLOAT_EQ(distance_to(edge, {-3, 4}), 5.0f);   // before the start
  EXPECT_FLOAT_EQ(distance_to(edge, {13, -4}), 5.0f);  // beyond the end
  // A zero-length segment measures to its start.
  EXPECT_FLOAT_EQ(distance_to(Edge{{1, 1}, {1, 1}}, {4, 5}), 5.0f);
}

TEST(Rect, TryNewRefusesEmptyOrNaNExtent) {
  const auto flat = Rect::try_new(0, 0, 0, 5);
  ASSERT_FALSE(flat);
  // The text lists both x bounds before the y bounds, although the arguments come as x_min, y_min,
  // x_max, y_max.
  EXPECT_EQ(flat.error(), "invalid rectangle, x_min: 0, x_max: 0, y_min: 0, y_max: 5");
  const auto inverted = Rect::try_new(0.5f, 2, -1, 3);
  ASSERT_FALSE(inverted);
  EXPECT_EQ(inverted.error(), "invalid rectangle, x_min: 0.5, x_max: -1, y_min: 2, y_max: 3");
  // Comparisons with NaN are false, so the check has to demand min < max; refusing on min >= max
  // would let NaN through.
  EXPECT_FALSE(Rect::try_new(0, kNaN, 1, 1));
  EXPECT_TRUE(Rect::try_new(0, 0, 1, 1));
}

TEST(Rect, BoundingRectSkipsNaNAndNeedsExtent) {
  const std::vector<Point> points{{1, 5}, {kNaN, -2}, {-3, kNaN}, {4, 0}};
  // NaN is skipped per coordinate, not per point: (NaN, -2) still sets y_min and (-3, NaN) still
  // sets x_min.
  EXPECT_EQ(bounding_rect(points), (Rect{-3, -2, 4, 5}));
  EXPECT_FALSE(bounding_rect(std::vector<Point>{{1, 1}, {1, 2}}));
  EXPECT_FALSE(bounding_rect(std::vector<Point>{}));
}

TEST(Rect, QuadrantsInFixedOrder) {
  const auto q = quadrants(Rect{0, 0, 2, 2});
  EXPECT_EQ(q[0], (Rect{1, 1, 2, 2}));
  EXPECT_EQ(q[1], (Rect{0, 1, 1, 2}));
  EXPECT_EQ(q[2], (Rect{0, 0, 1, 1}));
  EXPECT_EQ(q[3], (Rect{1, 0, 2, 1}));
}

TEST(RectDeathTest, TooSmallToSplitIsFatal) {
  const float next = std::nextafter(1.0f, 2.0f);
  // No float lies between 1 and next, so the midpoint rounds to one of the bounds and some
  // quadrant has no width. EXPECT_EXIT runs the call in a child process, so the exit does not end
  // the test run.
  EXPECT_EXIT(quadrants(Rect{1.0f, 1.0f, next, next}), ::testing::ExitedWithCode(101),
              "invalid rectangle");
  EXPECT_EXIT(scale(Rect{0, 0, 1, 1}, 0.0f), ::testing::ExitedWithCode(101),
              "scaling should not lead to invalid rectangle");
}

TEST(Rect, CenterIsComputedInDoublePrecision) {
  // The single-precision sum of these bounds overflows.
  const Point c = center(Rect{3e38f, -3e38f, 3.4e38f, -2e38f});
  // An overflowed sum would stay infinite after halving. In double, 3e38 + 3.4e38 = 6.4e38 is in
  // range, and its half fits a float again.
  EXPECT_TRUE(std::isfinite(c.x));
  EXPECT_FLOAT_EQ(c.x, 3.2e38f);
  EXPECT_FLOAT_EQ(c.y, -2.5e38f);
}

TEST(Rect, ScaleKeepsCentre) {
  const Rect scaled = scale(Rect{0, 0, 10, 20}, 1.1f);
  // (1.1f - 1) is 0.100000024 in single precision.
  EXPECT_FLOAT_EQ(scaled.x_min, -0.50000012f);
  EXPECT_FLOAT_EQ(scaled.x_max, 10.50000012f);
  EXPECT_FLOAT_EQ(scaled.y_min, -1.0000002f);
  EXPECT_FLOAT_EQ(scaled.y_max, 21.0000002f);
}

TEST(Rect, SquareAroundGrowsTheShortSide) {
  // The missing 10 - 1 = 9 is split evenly, 4.5 below and 4.5 above, so the centre stays put.
  EXPECT_EQ(square_around(Rect{0, 0, 10, 1}), (Rect{0, -4.5f, 10, 5.5f}));
  EXPECT_EQ(square_around(Rect{0, 0, 2, 6}), (Rect{-2, 0, 4, 6}));
  EXPECT_EQ(square_around(Rect{0, 0, 3, 3}), (Rect{0, 0, 3, 3}));
}

TEST(Circle, TryNewChecksRadiusThenCentre) {
  // Negative zero is accepted because -0.0 < 0 is false.
  EXPECT_TRUE(Circle::try_new({0, 0}, -0.0f));
  struct Case {
    Point center;
    float radius;
    const char* message;
  };
  const Case cases[] = {
      {{0, 0}, -1.0f, "invalid circle radius: -1"},
      {{0, 0}, kNaN, "invalid circle radius: NaN"},
      {{0, 0}, kInf, "invalid circle radius: inf"},
      {{kNaN, 0}, kNaN, "invalid circle radius: NaN"},  // the radius is checked first
      {{kNaN, 0}, 1.0f, "invalid circle center: Point(NaN, 0.0)"},
      {{0, -kInf}, 1.0f, "invalid circle center: Point(0.0, -inf)"},
  };
  for (const Case& c : cases) {
    const auto circle = Circle::try_new(c.center, c.radius);
    ASSERT_FALSE(circle) << c.message;
    EXPECT_EQ(circle.error(), c.message);
  }
}

TEST(Circle, BoundaryCountsAsInside) {
  const Circle circle{{1, 1}, 2};
  EXPECT_TRUE(contains_point(circle, {3, 1}));
  EXPECT_FALSE(contains_point(circle, {3.001f, 1}));
  // The distance has no sign: 3 from the centre and 0 from it give 1 and 2, so it cannot tell
  // outside from inside.
  EXPECT_FLOAT_EQ(distance_to_boundary(circle, {1, 4}), 1.0f);
  EXPECT_FLOAT_EQ(distance_to_boundary(circle, {1, 1}), 2.0f);
}

TEST(Linspace, StepInSinglePrecision) {
  const float pi = std::numbers::pi_v<float>;
  const std::vector<float> values = linspace(0.0f, pi, 91);
  ASSERT_EQ(values.size(), 91u);
  const float step = pi / 90.0f;
  EXPECT_EQ(values[0], 0.0f);
  // Values are the start plus a multiple of one rounded step, compared exactly. The last is
  // therefore expected as step * 90, not as pi, which rounding may miss.
  EXPECT_EQ(values[1], step);
  EXPECT_EQ(values[90], step * 90.0f);
  EXPECT_EQ(linspace(-1.0f, 1.0f, 3), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
}

}  // namespace
}  // namespace tivver::geometry
