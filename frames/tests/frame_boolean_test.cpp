/*
 * Checks the polygon booleans and the helpers around them against areas, counts and error texts
 * that can be worked out by hand. Inputs are small rings in millimetres. The helper `boolean`
 * gives each call a budget of its own, while the coverage test shares one budget and reads its
 * counter between calls. Areas are compared instead of corner lists, so a ring may start at
 * another corner.
 */
#include "frames/frame_boolean.hpp"

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

Ring square(double x, double y, double side) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

// Half the sum of the cross products of neighbouring corners; the modulo joins the last corner to
// the first. The sign gives the turning direction (square() comes out positive), so a plain size
// needs the absolute value.
double signed_area(const Ring& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point& a = ring[i];
    const Point& b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

FrameResult<BooleanResult> boolean(const Rings& subject, const Rings& clip, BooleanOperation op, bool even_odd = false) {
  testing::TestBudget t;
  return frame_boolean(subject, clip, op, even_odd, t.budget);
}

TEST(FrameBoolean, EmptyUnionAndDifference) {
  auto empty = boolean({}, {}, BooleanOperation::union_of).value();
  EXPECT_TRUE(empty.polygons.empty());
  EXPECT_EQ(empty.node_total, 0u);

  // Two squares of 100 mm² share 5 × 5: 100 + 100 − 25 = 175, in one outline.
  auto one = boolean({square(0, 0, 10), square(5, 5, 10)}, {}, BooleanOperation::union_of).value();
  ASSERT_EQ(one.polygons.size(), 1u);
  EXPECT_DOUBLE_EQ(std::fabs(signed_area(one.polygons[0])), 175);

  // The clip lies wholly inside the subject, so the answer is an outline and a hole: two nodes,
  // one of them outermost, with the outline first.
  auto framed = boolean({square(0, 0, 100)}, {square(25, 25, 50)}, BooleanOperation::difference).value();
  ASSERT_EQ(framed.polygons.size(), 2u);
  EXPECT_EQ(framed.node_total, 2u);
  EXPECT_EQ(framed.outermost, 1u);
  EXPECT_DOUBLE_EQ(std::fabs(signed_area(framed.polygons[0])), 10'000);
  EXPECT_DOUBLE_EQ(std::fabs(signed_area(framed.polygons[1])), 2'500);
  // The hole turns the other way: the signed areas add up to the net area.
  EXPECT_LT(signed_area(framed.polygons[0]) * signed_area(framed.polygons[1]), 0);
  EXPECT_DOUBLE_EQ(std::fabs(signed_area(framed.polygons[0]) + signed_area(framed.polygons[1])), 7'500);
  // Coordinates come back on the 0.001 mm grid.
  auto grid = boolean({{{0.0004, 0}, {10.0006, 0}, {10, 10}}}, {}, BooleanOperation::union_of).value();
  // 0.0004 goes to 0 and 10.0006 to 10.001, so the three corners stay distinct and none is
  // dropped.
  EXPECT_EQ(grid.polygons[0].size(), 3u);
  for (const Point& p : grid.polygons[0]) EXPECT_TRUE(p.x == 0 || p.x == 10.001 || p.x == 10) << p.x;
}

TEST(FrameBoolean, InputChecks) {
  struct Case {
    Rings subject;
    Rings clip;
    std::string expected;
  };
  // A coordinate of exactly 1e9 still passes. The input limit is reached once by many small rings
  // and once by a single ring with many points.
  const Case cases[] = {
      {{{{1e9, 0}, {0, 1e9}, {-1e9, -1e9}}}, {}, "ok"},
      {{{{1e9 + 1, 0}, {0, 1}, {1, 1}}}, {}, "Invalid frame boolean coordinate"},
      {{square(0, 0, 1)}, {{{0, 0}, {1, 1}}}, "Invalid frame boolean polygon"},
      {{{{NAN, 0}, {0, 1}, {1, 1}}}, {}, "Invalid frame boolean coordinate"},
      {Rings(10'001, square(0, 0, 1)), {}, "Frame boolean input limit"},
      {{Ring(200'001, Point{0, 0})}, {}, "Frame boolean input limit"},
  };
  for (const Case& c : cases) {
    auto result = boolean(c.subject, c.clip, BooleanOperation::union_of);
    EXPECT_EQ(result ? "ok" : result.error(), c.expected);
  }
  // One step on entry and two per input point before the library runs.
  testing::TestBudget t;
  // Only the preparation is measured here: one step per point, four for a square.
  ASSERT_TRUE(prepare_boolean_input({square(0, 0, 1)}, t.budget));
  EXPECT_EQ(t.budget.counter(), 4u);
  testing::TestBudget bad;
  EXPECT_FALSE(prepare_boolean_input({{{0, 0}, {1e10, 0}, {1, 1}}}, bad.budget));
  // The second point is out of range. It has been counted, the third is never reached.
  EXPECT_EQ(bad.budget.counter(), 2u);
}

TEST(FrameBoolean, CoverageAndInsideFraction) {
  testing::TestBudget t;
  // Both rings turn the same way, yet the inner one, 40 to 60, acts as a hole: the square at 45
  // below is not covered.
  const Rings letter{square(0, 0, 100), square(40, 40, 20)};
  EXPECT_DOUBLE_EQ(frame_coverage_boolean(square(10, 10, 10), letter, t.budget).value(), 1);
  EXPECT_NEAR(frame_coverage_boolean(square(200, 10, 10), letter, t.budget).value(), 0, 1e-12);
  EXPECT_NEAR(frame_coverage_boolean(square(45, 45, 10), letter, t.budget).value(), 0, 1e-12);
  EXPECT_DOUBLE_EQ(frame_coverage_boolean(square(95, 10, 10), letter, t.budget).value(), 0.5);
  // Three points on one line have no area to take a share of; they count as fully covered.
  EXPECT_DOUBLE_EQ(frame_coverage_boolean({{0, 0}, {1, 0}, {2, 0}}, letter, t.budget).value(), 1);
  EXPECT_EQ(frame_coverage_boolean({{0, 0}, {1, 0}}, letter, t.budget).error(), "Invalid frame coverage polygon");

  const Quad inside{{{10, 10}, {14, 10}, {14, 14}, {10, 14}}};
  const std::uint64_t before = t.budget.counter();
  auto fraction = quad_inside_fraction(inside, letter, t.budget).value();
  EXPECT_EQ(fraction.samples, 8u);
  EXPECT_EQ(fraction.fraction, 1);
  EXPECT_GT(t.budget.counter(), before + 8);
  // Sides of 20 mm get six samples and sides of 4 mm two. The letter ends at x = 100, halfway
  // along 90 to 110.
  auto half = quad_inside_fraction({{{90, 10}, {110, 10}, {110, 14}, {90, 14}}}, letter, t.budget).value();
  EXPECT_EQ(half.samples, 6u + 2 + 6 + 2);
  EXPECT_EQ(half.fraction, 0.5);
  EXPECT_EQ(quad_inside_fraction(inside, {}, t.budget).value().fraction, 0);
  EXPECT_EQ(quad_inside_fraction({{{0, 0}, {4'000'001, 0}, {0, 1}, {0, 1}}}, letter, t.budget).error(),
            "Frame fitting sample limit");
}

TEST(FrameBoolean, RailBandsAndOrderByArea) {
  const double heights[] = {0, 100};
  const RailSpan spans[] = {{-5, -5}, {0, 300}, {10, 200}};
  const Rings bars = rail_band_rectangles(heights, spans, 1, 20);
  // The argument 1 is the offset into the spans, so spans[0] is skipped. A width of 20 puts 10 on
  // each side of the height.
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0], (Ring{{0, -10}, {300, -10}, {300, 10}, {0, 10}}));
  EXPECT_EQ(bars[1], (Ring{{10, 90}, {200, 90}, {200, 110}, {10, 110}}));

  Rings polygons{square(0, 0, 1), square(5, 5, 3), {}, square(9, 9, 1), {{0, 0}, {NAN, 0}, {1, 1}}};
  // Largest first, equal areas in their old order, the empty ring last. The ring with NaN comes
  // first and is recognised by isnan, since NaN never equals itself.
  sort_polygons_by_area(polygons);
  EXPECT_TRUE(std::isnan(polygons[0][1].x));
  EXPECT_EQ(polygons[1], square(5, 5, 3));
  EXPECT_EQ(polygons[2], square(0, 0, 1));
  EXPECT_EQ(polygons[3], square(9, 9, 1));
  EXPECT_TRUE(polygons[4].empty());
}

}  // namespace
}  // namespace brennholt::frames
