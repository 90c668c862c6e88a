/*
 * Runs simplify_shape on small polygons whose areas can be worked out by hand, then checks the
 * vertices left, the area and often the exact log line. The tolerance is a fraction of the input's
 * area, and the mode decides whether the area may grow or shrink. The last two tests call
 * convex_pair_point directly; there a corner is three vertex indices: previous, own, next.
 */
#include "tivver/geometry/simplify_shape.hpp"

#include <gtest/gtest.h>

#include "log_capture.hpp"

namespace tivver::geometry {
namespace {

using testing::LogCapture;

// try_new gives either a polygon or an error; the error text is read only when the expectation
// fails, because gtest evaluates the streamed part only then.
SimplePolygon polygon(std::vector<Point> points) {
  auto built = SimplePolygon::try_new(std::move(points));
  EXPECT_TRUE(built) << built.error();
  return std::move(*built);
}

// A 10 by 10 square without its upper right 5 by 5 quarter, listed counter-clockwise; (5, 5) at
// index 3 is the only reflex vertex.
const std::vector<Point> kLShape{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};

TEST(SimplifyShape, LShapeWithinTolerance) {
  const SimplePolygon l_shape = polygon(kLShape);
  ASSERT_FLOAT_EQ(l_shape.area(), 75.0f);

  // Dropping (5, 5) adds a triangle of 12.5, which is 16.7 % of 75 and over the 10 % allowed, so
  // the input comes back unchanged.
  const SimplePolygon strict = simplify_shape(l_shape, ShapeModifyMode::inflate, 0.1f);
  EXPECT_EQ(strict.points(), kLShape);

  // Removing the reflex vertex gives 87.5; the next change would give 100, beyond 20 %.
  LogCapture log;
  const SimplePolygon loose = simplify_shape(l_shape, ShapeModifyMode::inflate, 0.2f);
  EXPECT_EQ(loose.vertex_count(), 5u);
  EXPECT_FLOAT_EQ(loose.area(), 87.5f);
  EXPECT_EQ(log.text(), "info [PS] simplified from 6 to 5 edges with 16.667% area difference\n");
}

TEST(SimplifyShape, CollinearVerticesGoFirstWhateverTheTolerance) {
  const SimplePolygon with_midpoints =
      polygon({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}});
  LogCapture log;
  const SimplePolygon result = simplify_shape(with_midpoints, ShapeModifyMode::inflate, 0.0f);
  EXPECT_EQ(result.vertex_count(), 4u);
  EXPECT_FLOAT_EQ(result.area(), 100.0f);
  EXPECT_EQ(log.text(), "info [PS] simplified from 8 to 4 edges with 0.000% area difference\n");

  // Tolerance 0 removes the collinear vertex of an L and nothing else.
  std::vector<Point> l_with_midpoint = kLShape;
  l_with_midpoint.insert(l_with_midpoint.begin() + 1, Point{4, 0});
  EXPECT_EQ(simplify_shape(polygon(l_with_midpoint), ShapeModifyMode::inflate, 0.0f).points(),
            kLShape);
}

TEST(SimplifyShape, UnchangeableShapes) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    ShapeModifyMode mode;
  };
  const Case cases[] = {
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, ShapeModifyMode::inflate},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, ShapeModifyMode::deflate},
      // Growing, each convex pair of a rectangle extends opposite, parallel sides.
      {"rectangle", {{0, 0}, {7, 0}, {7, 2}, {0, 2}}, ShapeModifyMode::inflate},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Tolerance 1 allows a change as large as the whole area, so it is the shape and not the limit
    // that blocks a step.
    const SimplePolygon result = simplify_shape(polygon(c.points), c.mode, 1.0f);
    EXPECT_EQ(result.points(), c.points) << c.name;
    EXPECT_EQ(log.text(), "info [PS] no simplification possible within area change constraints\n")
        << c.name;
  }
  // Shrinking, a rectangle's corners are the removable ones: half of it goes at tolerance 0.5.
  const SimplePolygon cut =
      simplify_shape(polygon({{0, 0}, {7, 0}, {7, 2}, {0, 2}}), ShapeModifyMode::deflate, 0.5f);
  // Cutting one corner takes 7 x 2 / 2 = 7 from 14, exactly the 0.5 allowed, so a change equal to
  // the limit is accepted.
  EXPECT_EQ(cut.vertex_count(), 3u);
  EXPECT_FLOAT_EQ(cut.area(), 7.0f);
}

TEST(SimplifyShape, DirectionOfAreaChange) {
  // A zig-zag top edge: inflate only grows, deflate only shrinks.
  const SimplePolygon zigzag = polygon(
      {{0, 0}, {12, 0}, {12, 6}, {10, 7}, {8, 6}, {6, 7}, {4, 6}, {2, 7}, {0, 6}});
  // The area is 72 below y = 6 plus three teeth of 2 each, 78 in all, so either result may differ
  // by at most 7.8.
  const SimplePolygon grown = simplify_shape(zigzag, ShapeModifyMode::inflate, 0.1f);
  const SimplePolygon shrunk = simplify_shape(zigzag, ShapeModifyMode::deflate, 0.1f);
  EXPECT_LT(grown.vertex_count(), zigzag.vertex_count());
  EXPECT_LT(shrunk.vertex_count(), zigzag.vertex_count());
  EXPECT_GE(grown.area(), zigzag.area());
  EXPECT_LE(shrunk.area(), zigzag.area());
  EXPECT_LE(grown.area() / zigzag.area() - 1.0f, 0.1f);
  EXPECT_LE(1.0f - shrunk.area() / zigzag.area(), 0.1f);
}

TEST(SimplifyShape, AStopKeepsTheStepsTakenSoFar) {
  const SimplePolygon with_midpoints =
      polygon({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}});
  LogCapture quiet;
  int polls = 0;
  // The count goes up from 0, so the comparison is false on each poll: the check counts calls and
  // does not ask for a stop.
  const StopCheck never = [&polls] { return ++polls < 0; };
  EXPECT_EQ(simplify_shape(with_midpoints, ShapeModifyMode::inflate, 0.0f, never).vertex_count(), 4u);
  EXPECT_GE(polls, 1);
  const StopCheck at_once = [] { return true; };
  EXPECT_EQ(simplify_shape(with_midpoints, ShapeModifyMode::inflate, 0.0f, at_once).points(),
            with_midpoints.points());
}

TEST(SimplifyShape, ConvexPairPoint) {
  const std::vector<Point> pentagon{{0, 0}, {10, 0}, {10, 5}, {5, 10}, {0, 10}};
  // p0 = (10, 0), p1 = (10, 5), p2 = (5, 10), p3 = (0, 10): the lines meet at (10, 10).
  EXPECT_EQ(convex_pair_point(pentagon, {1, 2, 3}, {2, 3, 4}), (Point{10, 10}));
  const SimplifyCandidate pair{SimplifyCandidate::Kind::convex_pair, {1, 2, 3}, {2, 3, 4}};
  // The pair gains the triangle (10, 5), (10, 10), (5, 10): 5 x 5 / 2 = 12.5, positive because the
  // area grows.
  EXPECT_EQ(candidate_area_change(pentagon, pair), 12.5f);
  // Parallel lines (the left and right sides): no point.
  EXPECT_FALSE(convex_pair_point(pentagon, {4, 0, 1}, {0, 1, 2}));
  // The sides next to the top of a flaring trapezoid meet below it, behind p1: no point.
  const std::vector<Point> flaring{{0, 0}, {10, 0}, {12, 5}, {-2, 5}};
  // The right side runs along x = 10 + 0.4 y and the left along x = -0.4 y; they cross at (5,
  // -12.5).
  EXPECT_FALSE(convex_pair_point(flaring, {1, 2, 3}, {2, 3, 0}));
  EXPECT_EQ(candidate_area_change(
                flaring, {SimplifyCandidate::Kind::convex_pair, {1, 2, 3}, {2, 3, 0}}),
            std::nullopt);
}

TEST(SimplifyShapeDeathTest, NonConsecutiveCornersAreFatal) {
  const std::vector<Point> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // These corners sit at vertices 1 and 3 and skip 2; {1, 2, 3} would follow the first. The
  // message is matched as a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(convex_pair_point(square, {0, 1, 2}, {2, 3, 0}), ::testing::ExitedWithCode(101),
              "non-consecutive corners Corner\\(0, 1, 2\\),Corner\\(2, 3, 0\\)");
}

}  // namespace
}  // namespace tivver::geometry
