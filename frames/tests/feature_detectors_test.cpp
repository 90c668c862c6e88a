/*
 * Pins the thresholds of the corner, bend and stroke-end detectors on small shapes whose answers
 * can be worked out by hand. Polyline tests build a `Path` with `path_through` and read corner
 * positions as distances along it. Curve tests build a `Line` of cubics with `stroke_with_arc` and
 * count the bends found.
 */
#include "frames/feature_detectors.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

using testing::box;

// Fills `ls` with the distance from the start to each point: (0,0), (10,0), (10,10) gives 0, 10,
// 20 and length 20. A looped path must already repeat its first point at the end, or the closing
// edge is missing from the length. The default `hi` lies beyond the end of every path used here.
Path path_through(Ring points, bool looped, double lo = 0, double hi = 1e9) {
  Path path{std::move(points), {}, 0, looped, lo, hi};
  double arc = 0;
  for (std::size_t i = 0; i < path.points.size(); ++i) {
    if (i > 0) arc += std::hypot(path.points[i].x - path.points[i - 1].x, path.points[i].y - path.points[i - 1].y);
    path.ls.push_back(arc);
  }
  path.length = arc;
  return path;
}

std::vector<double> corners(const Path& path) {
  testing::TestBudget t;
  return find_path_corners(path, path.lo, path.hi, t.budget).value();
}

// Two legs of 10 meeting at the origin with `degrees` between them, so the vertex sits at distance
// 10 and a larger angle means a gentler corner. The cases below put the limit between 100 and 101.
Ring vertex_of(double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {{10, 0}, {0, 0}, {10 * std::cos(a), 10 * std::sin(a)}};
}

TEST(PathCorners, SharpVertices) {
  EXPECT_EQ(corners(path_through(vertex_of(90), false)), std::vector<double>{10});
  EXPECT_EQ(corners(path_through(vertex_of(100), false)), std::vector<double>{10});
  EXPECT_TRUE(corners(path_through(vertex_of(101), false)).empty());
  // The ends of an open path never are corners; outside [lo, hi] none are reported.
  EXPECT_TRUE(corners(path_through({{0, 0}, {10, 0}}, false)).empty());
  // `hi` stops 0.1 short of the vertex at 10.
  EXPECT_TRUE(corners(path_through(vertex_of(90), false, 0, 9.9)).empty());
  EXPECT_TRUE(corners(path_through({{0, 0}, {0.0004, 0}, {0.0004, 0.0004}}, false)).empty());  // shorter than 0.001
  // A square loop: four corners, its start among them.
  Ring square = box(0, 0, 10, 10);
  square.push_back(square.front());
  // The start is reported once, as 0, and not again as 40 where the loop closes.
  EXPECT_EQ(corners(path_through(square, true)), (std::vector<double>{0, 10, 20, 30}));
}

// A 100 × 100 square whose corners are rounded with radius 2, each rounding drawn with four edges.
Ring rounded_square() {
  Ring ring;
  const double centres[4][2] = {{98, 2}, {98, 98}, {2, 98}, {2, 2}};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k <= 4; ++k) {
      // Corner c sweeps from c · 90 − 90 degrees in steps of 22.5. For c = 0 that runs from (98,
      // 0) to (100, 2), and the edge to the next rounding's first point forms the straight side,
      // so no single vertex is sharp.
      const double a = (c * 90 - 90 + k * 22.5) * std::numbers::pi / 180;
      ring.push_back({centres[c][0] + 2 * std::cos(a), centres[c][1] + 2 * std::sin(a)});
    }
  ring.push_back(ring.front());
  return ring;
}

TEST(PathCorners, RoundedCornersOfALoopWithoutSharpOnes) {
  const Path square = path_through(rounded_square(), true);
  auto found = corners(square);
  ASSERT_EQ(found.size(), 4u);
  // Each at the loop point nearest the corner where the two sides' lines meet.
  const Point sharp[] = {{100, 0}, {100, 100}, {0, 100}, {0, 0}};
  for (double pos : found) {
    testing::TestBudget t;
    const Point at = point_at_distance(square, pos, t.budget).value();
    double nearest = 1e9;
    for (const Point& s : sharp) nearest = std::min(nearest, std::hypot(at.x - s.x, at.y - s.y));
    // The rounding's centre is 2√2 from the sharp corner and the arc 2 nearer, about 0.83. The
    // middle vertex (k = 2) lies exactly on that diagonal.
    EXPECT_NEAR(nearest, 2 * std::sqrt(2.0) - 2, 0.01) << pos;
  }
  Ring circle;
  // The turn is spread evenly, 5.625 degrees per vertex, so no stretch stands out as a corner.
  for (int k = 0; k < 64; ++k) circle.push_back({50 * std::cos(k * std::numbers::pi / 32), 50 * std::sin(k * std::numbers::pi / 32)});
  circle.push_back(circle.front());
  EXPECT_TRUE(corners(path_through(circle, true)).empty());
}

// A straight stroke followed by an arc of `quarters` quarter circles of radius r, as cubics.
Line stroke_with_arc(double r, int quarters, bool straight = true) {
  // The usual handle length, as a share of the radius, for drawing a quarter circle as one cubic.
  constexpr double kappa = 0.5522847498;
  Line line;
  if (straight) line.segments.push_back({"L", {{-20, 0}, {0, 0}}});
  for (int q = 0; q < quarters; ++q) {
    // The circle is centred on (0, r) and entered at its lowest point, the origin, heading along
    // +x, so the arc continues the stroke without a kink.
    const double a0 = -std::numbers::pi / 2 + q * std::numbers::pi / 2;
    const double a1 = a0 + std::numbers::pi / 2;
    const Point p0{r * std::cos(a0), r + r * std::sin(a0)};
    const Point p3{r * std::cos(a1), r + r * std::sin(a1)};
    const Point p1{p0.x - kappa * r * std::sin(a0), p0.y + kappa * r * std::cos(a0)};
    const Point p2{p3.x + kappa * r * std::sin(a1), p3.y - kappa * r * std::cos(a1)};
    line.segments.push_back({"C", {p0, p1, p2, p3}});
  }
  // The same two points whatever the segments are, so the differing counts below come from the
  // segments and flags alone.
  line.points = {{-20, 0}, {0, 0}};
  return line;
}

std::size_t bends(const Line& line) {
  testing::TestBudget t;
  return find_curve_corners(line, t.budget).value().size();
}

TEST(CurveCorners, OneBendPerRunOfEnoughLengthAndTurn) {
  EXPECT_EQ(bends(stroke_with_arc(20, 1)), 1u);   // 90°, 31 mm
  EXPECT_EQ(bends(stroke_with_arc(20, 2)), 0u);   // 180°
  EXPECT_EQ(bends(stroke_with_arc(5, 1)), 0u);    // 7.9 mm
  EXPECT_EQ(bends(stroke_with_arc(20, 1, false)), 0u);  // only cubics, no free end
  Line free_end = stroke_with_arc(20, 1, false);
  // Marking the end as free is enough for the same lone cubic to count as a bend.
  free_end.end_end = true;
  EXPECT_EQ(bends(free_end), 1u);
  Line looped = stroke_with_arc(20, 1);
  looped.looped = true;
  EXPECT_EQ(bends(looped), 0u);
  Line bad = stroke_with_arc(20, 1);
  // Leaves the cubic with three points instead of four, which is an error and not a skipped
  // segment.
  bad.segments[1].p.pop_back();
  testing::TestBudget t;
  EXPECT_EQ(find_curve_corners(bad, t.budget).error(), "Invalid corner cubic");
}

TEST(StrokeEnds, PointAtDistanceAndExtension) {
  testing::TestBudget t;
  const Path path = path_through({{0, 0}, {10, 0}, {10, 10}}, false);
  // The path is 20 long. Distance 15 falls halfway up the second edge, while −5 and 25 run on past
  // the ends along the first and last edge.
  EXPECT_EQ(point_at_distance(path, 15, t.budget).value(), (Point{10, 5}));
  EXPECT_EQ(point_at_distance(path, -5, t.budget).value(), (Point{-5, 0}));
  EXPECT_EQ(point_at_distance(path, 25, t.budget).value(), (Point{10, 15}));

  const Rings letter{box(0, 0, 100, 50)};
  Ring inside{{20, 25}, {40, 25}};
  ASSERT_TRUE(extend_line_end(inside, true, letter, t.budget));
  // The front end is carried along its own direction from x = 20 to the letter's edge at x = 0.
  EXPECT_EQ(inside.front(), (Point{0, 25}));
  Ring outside{{-20, 25}, {40, 25}};
  ASSERT_TRUE(extend_line_end(outside, true, letter, t.budget));
  // The front already lies outside the letter, so no point is added.
  EXPECT_EQ(outside.size(), 2u);
  ASSERT_TRUE(extend_line_end(inside, false, letter, t.budget));
  EXPECT_EQ(inside.back(), (Point{100, 25}));
}

}  // namespace
}  // namespace brennholt::frames
