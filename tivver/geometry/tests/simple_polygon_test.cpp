// SimplePolygon: construction checks, derived values, point-in-polygon, containment,
// transformation and translation ranges.

#include "tivver/geometry/simple_polygon.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tivver/geometry/containment.hpp"
#include "tivver/geometry/svg_path.hpp"
#include "tivver/geometry/translation_range.hpp"

namespace tivver::geometry {
namespace {

// Pins down how a polygon is checked, stored, queried and moved, using shapes small enough to work
// out by hand. The two helpers build shapes that must be valid, while tests of refused input call
// try_new themselves and compare the error. Accepted points are kept counterclockwise, and the
// expected vertices and edge indices rest on that order. Posing either makes a new polygon or
// overwrites a working copy from an unmoved reference, and the translation range takes such a pair
// as well. Broken preconditions end the process with code 101 instead of returning an error, so
// they are tested in child processes.
SimplePolygon polygon(std::vector<Point> points) {
  auto built = SimplePolygon::try_new(std::move(points));
  EXPECT_TRUE(built) << built.error();
  return std::move(*built);
}

// Corners run counterclockwise from the lower left, so the stored order is the order given here
// and points()[0] is (x, y).
SimplePolygon square(float x, float y, float side) {
  return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

// The checks run in the order count, duplicates, crossings, area, and the first failure is the one
// reported. Messages quote the points in the order they were passed in.
TEST(SimplePolygon, ConstructionErrorsInCheckOrder) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::string message;
  };
  // Some rows break two rules to fix the order. The bow tie's signed area is also zero (its cross
  // products are 0, -4, 4 and 0), yet the crossing is reported. In the collinear triangle each
  // edge neighbours both others, leaving no pair to test for crossing, so only the area check can
  // refuse it.
  const Case cases[] = {
      {"two points", {{0, 0}, {1, 0}},
       "Simple polygon must have at least 3 points: [Point(0.0, 0.0), Point(1.0, 0.0)]"},
      {"repeated vertex, also crossing", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {2, 0}},
       "Simple polygon should not contain duplicate points: [Point(0.0, 0.0), Point(2.0, 0.0), "
       "Point(1.0, 1.0), Point(2.0, 2.0), Point(0.0, 2.0), Point(2.0, 0.0)]"},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}},
       "Simple polygon contains intersecting edges 0 and 2: [Point(0.0, 0.0), Point(2.0, 2.0), "
       "Point(2.0, 0.0), Point(0.0, 2.0)]"},
      {"vertex on a non-adjacent edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}},
       "Simple polygon contains intersecting edges 0 and 2: [Point(0.0, 0.0), Point(4.0, 0.0), "
       "Point(4.0, 4.0), Point(2.0, 0.0), Point(0.0, 4.0)]"},
      // -0.0 and 0.0 are different vertices, so the touching is what fails.
      {"signed zeros", {{0, 0}, {1, 0}, {1, 1}, {-0.0f, 0}},
       "Simple polygon contains intersecting edges 0 and 2: [Point(0.0, 0.0), Point(1.0, 0.0), "
       "Point(1.0, 1.0), Point(-0.0, 0.0)]"},
      {"collinear triangle", {{0, 0}, {1, 1}, {2, 2}},
       "Simple polygon has no area: [Point(0.0, 0.0), Point(1.0, 1.0), Point(2.0, 2.0)]"},
  };
  for (const Case& c : cases) {
    const auto built = SimplePolygon::try_new(c.points);
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error(), c.message) << c.name;
  }
}

TEST(SimplePolygon, FirstCrossingPairIsTheLowestInOrder) {
  // A star drawn with one stroke: every edge crosses two others; the lowest pair is (0, 2).
  const float r = 10;
  std::vector<Point> star;
  for (int k = 0; k < 5; ++k) {
    // Each step is 144 degrees, which skips one corner of the pentagon, so the five strokes go
    // round twice and cross. Edge 0 shares end points with edges 1 and 4, which do not count,
    // leaving 2 as its lowest partner.
    const float angle = std::numbers::pi_v<float> / 2 + static_cast<float>(k) * 4 *
                                                           std::numbers::pi_v<float> / 5;
    star.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  const auto built = SimplePolygon::try_new(star);
  ASSERT_FALSE(built);
  // Just the start is compared, since the rest of the message prints coordinates rounded from
  // sines and cosines.
  EXPECT_TRUE(built.error().starts_with("Simple polygon contains intersecting edges 0 and 2: "))
      << built.error();
}

TEST(SimplePolygon, ClockwiseSquareIsStoredCounterClockwise) {
  const SimplePolygon p = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  EXPECT_FLOAT_EQ(p.area(), 100.0f);
  EXPECT_GT(oriented_area(p.points()), 0.0f);
  // Reversing the whole list puts the last input point first, so vertex and edge indices of
  // clockwise input do not match the caller's.
  EXPECT_EQ(p.points().front(), (Point{10, 0}));
  EXPECT_EQ(p.bbox(), (Rect{0, 0, 10, 10}));
  EXPECT_FLOAT_EQ(p.diameter(), std::sqrt(200.0f));
  EXPECT_EQ(p.poi(), (Circle{{5, 5}, 5}));
  // The pole of inaccessibility is there from construction, but a surrogate exists only once it
  // has been set.
  EXPECT_FALSE(p.has_surrogate());
}

TEST(SimplePolygon, ContainsPointOnSquareBoundary) {
  const SimplePolygon p = square(0, 0, 10);
  struct Case {
    Point point;
    bool inside;
  };
  // The top and right sides count as inside, the bottom and left sides as outside. A point partway
  // along a side shared by two squares thus belongs to exactly one of them.
  const Case cases[] = {
      {{5, 10}, true},  {{10, 5}, true},   {{5, 0}, false},   {{0, 5}, false},
      {{5, 5}, true},   {{11, 5}, false},  {{5, -1}, false},  {{std::nanf(""), 5}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.contains_point(c.point), c.inside) << c.point.x << "," << c.point.y;
  }
}

TEST(SimplePolygon, ContainsPointVertexAndBoxCases) {
  // A point level with a vertex to its right counts the vertex once, not twice.
  const SimplePolygon diamond = polygon({{0, 5}, {5, 0}, {10, 5}, {5, 10}});
  EXPECT_TRUE(diamond.contains_point({5, 5}));
  // The ray to the right meets the vertex (10, 5), where two edges end. Counting both would give
  // 2, an even number, and put this point outside.
  EXPECT_TRUE(diamond.contains_point({1, 5}));
  EXPECT_FALSE(diamond.contains_point({0.5f, 9}));  // inside the box, outside the diamond
  // The box corner of a triangle lies outside it.
  const SimplePolygon triangle = polygon({{0, 0}, {10, 0}, {0, 10}});
  EXPECT_FALSE(triangle.contains_point({10, 10}));
  EXPECT_TRUE(triangle.contains_point({2, 2}));
  // An edge running along the ray never counts: a notch with a horizontal floor.
  const SimplePolygon notch = polygon({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 5}, {3, 5}, {3, 10}, {0, 10}});
  // The uprights at x = 3 and x = 7 both have their lower end at this level, so they count
  // together or not at all. With the side at x = 10 that makes 3 or 1, odd either way; counting
  // the floor as well would make it even.
  EXPECT_TRUE(notch.contains_point({1, 5}));
  EXPECT_FALSE(notch.contains_point({5, 7}));
}

TEST(SimplePolygon, CollidesByContainmentEitherWayRound) {
  const SimplePolygon big = square(0, 0, 10);
  const SimplePolygon small = square(4, 4, 2);
  const SimplePolygon apart = square(20, 0, 3);
  const SimplePolygon overlapping_boxes = polygon({{8, 8}, {12, 8}, {12, 12}});
  using enum HazardPosition;
  // For interior the answer is true when either shape lies within the other, whichever comes
  // first. For exterior it is the opposite.
  EXPECT_FALSE(collides_by_containment(apart, big, interior));
  EXPECT_TRUE(collides_by_containment(apart, big, exterior));
  EXPECT_TRUE(collides_by_containment(small, big, interior));
  EXPECT_TRUE(collides_by_containment(big, small, interior));
  EXPECT_FALSE(collides_by_containment(small, big, exterior));
  EXPECT_FALSE(collides_by_containment(big, small, exterior));
  // Boxes that meet without either containing the other: no containment.
  EXPECT_FALSE(collides_by_containment(overlapping_boxes, big, interior));
  // The outlines really cross here, for example at (10, 8), yet the interior answer above is
  // false. Containment says nothing about crossing edges, so a full collision test must check the
  // edges as well.
  EXPECT_TRUE(collides_by_containment(overlapping_boxes, big, exterior));
}

TEST(SimplePolygon, TransformMovesEverythingButKeepsMeasures) {
  SimplePolygon p = square(0, 0, 2);
  SPSurrogate surrogate;
  surrogate.poles = {Circle{{1, 1}, 1}};
  surrogate.piers = {Edge{{0.5f, 1}, {1.5f, 1}}};
  p.set_surrogate(surrogate);

  const Transformation shift = transformation_from_dt(DTransformation::create(0, {10, 20}));
  const SimplePolygon moved = transform_clone(p, shift);
  EXPECT_EQ(moved.points()[0], (Point{10, 20}));
  EXPECT_EQ(moved.bbox(), (Rect{10, 20, 12, 22}));
  EXPECT_EQ(moved.poi().center, (Point{11, 21}));
  // The surrogate moves with the outline: pole centres and pier ends are shifted, while the radius
  // stays 1.
  EXPECT_EQ(moved.surrogate().poles[0], (Circle{{11, 21}, 1}));
  EXPECT_EQ(moved.surrogate().piers[0], (Edge{{10.5f, 21}, {11.5f, 21}}));
  EXPECT_EQ(moved.area(), p.area());
  EXPECT_EQ(p.points()[0], (Point{0, 0}));  // the original is untouched

  // Re-posing a working copy gives the same as transforming a fresh copy.
  SimplePolygon working = p;
  const Transformation turn = transformation_from_dt(DTransformation::create(1.1f, {-3, 4}));
  // Each call starts from p, not from the current pose, so poses replace one another and rounding
  // does not build up. The earlier shift must leave no trace, which is why the comparisons below
  // are exact.
  working.transform_from(p, shift);
  working.transform_from(p, turn);
  const SimplePolygon expected = transform_clone(p, turn);
  EXPECT_EQ(working.points(), expected.points());
  EXPECT_EQ(working.bbox(), expected.bbox());
  EXPECT_EQ(working.poi(), expected.poi());
  EXPECT_EQ(working.surrogate().poles, expected.surrogate().poles);
  EXPECT_EQ(working.surrogate().piers, expected.surrogate().piers);
}

TEST(SimplePolygonDeathTest, BrokenInvariantsAreFatal) {
  SimplePolygon with_surrogate = square(0, 0, 2);
  // An empty surrogate is enough: this polygon now has one to update, and the source below has
  // none to update it from.
  with_surrogate.set_surrogate(SPSurrogate{});
  const SimplePolygon without = square(0, 0, 2);
  EXPECT_EXIT(with_surrogate.transform_from(without, Transformation::identity()),
              ::testing::ExitedWithCode(101), "surrogate not generated");
  EXPECT_EXIT((void)without.surrogate(), ::testing::ExitedWithCode(101), "surrogate not generated");
  // A square has edges 0 to 3; index 4 is refused, not wrapped round to 0.
  EXPECT_EXIT((void)without.edge(4), ::testing::ExitedWithCode(101), "index out of bounds");
}

TEST(SimplePolygon, EdgesAndRectanglesAndPathData) {
  const SimplePolygon p = simple_polygon_from_rect(Rect{0, 0, 10, 5});
  EXPECT_EQ(p.points(), (std::vector<Point>{{0, 0}, {10, 0}, {10, 5}, {0, 5}}));
  // The last edge closes the ring, running from the last vertex back to the first.
  EXPECT_EQ(p.edge(3), (Edge{{0, 5}, {0, 0}}));
  std::vector<Edge> edges(p.edges().begin(), p.edges().end());
  EXPECT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[0], (Edge{{0, 0}, {10, 0}}));
  EXPECT_EQ(edges[3], p.edge(3));
  // The closing edge is not written as a line; the final z draws it.
  EXPECT_EQ(svg_path_data(p), "M 0,0 L 10,0 L 10,5 L 0,5 z");
  EXPECT_EQ(svg_path_data(std::vector<Point>{{0.5f, -1}}), "M 0.5,-1 z");
}

// The range holds the translations that keep the turned shape's box within the container. With a
// half width of 1, x runs from 0 + 1 to 10 - 1. In a container 1.5 wide the bounds would be 1 and
// 0.5, which cross, so there is no range.
TEST(TranslationRange, KeepsRotatedBoxInsideContainerAndWindow) {
  // A 2 x 1 rectangle centred on the origin in a 10 x 5 container.
  const SimplePolygon reference = polygon({{-1, -0.5f}, {1, -0.5f}, {1, 0.5f}, {-1, 0.5f}});
  // The same working copy goes into every call, so no result may depend on what an earlier call
  // left in it.
  SimplePolygon working = reference;
  const Rect container{0, 0, 10, 5};
  const Interval unbounded{-std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};

  const auto range = rotated_translation_range(0, reference, working, container, unbounded, unbounded);
  ASSERT_TRUE(range);
  EXPECT_FLOAT_EQ(range->x.lo, 1);
  EXPECT_FLOAT_EQ(range->x.hi, 9);
  EXPECT_FLOAT_EQ(range->y.lo, 0.5f);
  EXPECT_FLOAT_EQ(range->y.hi, 4.5f);

  // A NaN window bound gives way; a real one narrows.
  const auto windowed = rotated_translation_range(0, reference, working, container,
                                                  {std::nanf(""), 3}, unbounded);
  ASSERT_TRUE(windowed);
  // The NaN lower bound leaves the container's 1 in force, while the upper bound is the smaller of
  // 9 and 3.
  EXPECT_FLOAT_EQ(windowed->x.lo, 1);
  EXPECT_FLOAT_EQ(windowed->x.hi, 3);

  // Turned upright the shape is 1 wide and 2 high.
  const float quarter = std::numbers::pi_v<float> / 2;
  const auto upright = rotated_translation_range(quarter, reference, working, container, unbounded, unbounded);
  ASSERT_TRUE(upright);
  // A tolerance is needed because the float nearest to a quarter turn is not exact, so the turned
  // corners are slightly off.
  EXPECT_NEAR(upright->y.lo, 1, 1e-6);
  EXPECT_EQ(upright->angle, quarter);

  // Wider than the container: nothing.
  EXPECT_FALSE(rotated_translation_range(0, reference, working, Rect{0, 0, 1.5f, 5}, unbounded, unbounded));
}

}  // namespace
}  // namespace tivver::geometry
