#include "frames/ring_clearance.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "frames/tests/rail_test_values.hpp"

namespace brennholt::frames {
namespace {

// A 100 × 100 letter with a 20 × 20 hole at (40, 40).
const Rings kLetter{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}};

TEST(RingClearance, OutsideAndInHolesIsMinusOneElseTheNearestEdge) {
  struct Case {
    Point p;
    double expected;
  };
  const Case cases[] = {
      {{10, 10}, 10},         // nearest the outline
      {{30, 50}, 10},         // nearest the hole's edge
      {{50, 50}, -1},         // in the hole
      {{-1, 50}, -1},         // outside
      {{35, 35}, 5 * std::sqrt(2.0)},  // nearest the hole's corner
      {{0, 50}, 0},           // on the left edge: inside by the even-odd arithmetic
      {{100, 50}, -1},        // on the right edge: outside by it
  };
  for (const Case& c : cases) {
    testing::TestBudget t;
    auto clearance = ring_clearance(c.p, kLetter, t.budget);
    ASSERT_TRUE(clearance.has_value());
    EXPECT_NEAR(*clearance, c.expected, 1e-12) << c.p.x << ", " << c.p.y;
  }
  // Zero-length edges measure to their point.
  testing::TestBudget t;
  const Rings doubled{{{0, 0}, {100, 0}, {100, 0}, {100, 100}, {0, 100}}};
  EXPECT_DOUBLE_EQ(ring_clearance({90, 5}, doubled, t.budget).value(), 5);
}

TEST(RingClearance, OneStepPerEdgeOfEveryTestAndMeasure) {
  testing::TestBudget t;
  ASSERT_TRUE(ring_clearance({10, 10}, kLetter, t.budget));
  EXPECT_EQ(t.budget.counter(), 4u + 4u + 8u);  // outline test, hole test, all edges
  testing::TestBudget outside;
  EXPECT_EQ(ring_clearance({-1, -1}, kLetter, outside.budget).value(), -1);
  EXPECT_EQ(outside.budget.counter(), 4u);
  testing::TestBudget empty;
  EXPECT_EQ(point_in_ring({0, 0}, Ring{}, empty.budget).value(), false);
  EXPECT_EQ(empty.budget.counter(), 0u);
  testing::TestBudget stopped;
  stopped.stop = true;
  EXPECT_EQ(ring_clearance({10, 10}, kLetter, stopped.budget).error(), "stopped");
}

}  // namespace
}  // namespace brennholt::frames
