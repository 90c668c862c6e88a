/*
 * Checks the geometric tests that decide which quadrants of a square an edge or a circle reaches,
 * and whether an edge touches a rectangle. The quadrants are numbered from the upper right
 * counter-clockwise: upper right, upper left, lower left, lower right. Borders belong to the
 * shapes, so contact in a single point counts.
 */
#include "tivver/collision_detection/quadtree/quadrant_tests.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tivver::collision_detection {
namespace {

using geometry::Edge;
using geometry::Rect;

const Rect kParent{0, 0, 2, 2};
const geometry::Point kCentre = geometry::center(kParent);

TEST(EdgeQuadrants, SettlesEveryQuadrantTheEdgeReaches) {
  struct Case {
    std::string name;
    Edge edge;
    Touched expected;
  };
  // The near miss runs along x + y = 2.1, while the lower left quadrant reaches a sum of 2 at
  // most, at the centre (1, 1). The edge that enters through two sides follows x + y = 0.5 and
  // cuts the quadrant at (0, 0.5) and (0.5, 0), with both its ends outside.
  const Case cases[] = {
      {"inside upper right", {{1.2f, 1.2f}, {1.8f, 1.8f}}, {true, false, false, false}},
      {"through the centre touches all four closed quadrants",
       {{0.5f, 0.5f}, {1.5f, 1.5f}},
       {true, true, true, true}},
      {"across the lower half, ends outside", {{-1, 0.5f}, {3, 0.5f}}, {false, false, true, true}},
      {"misses the lower left by a little", {{0.5f, 1.6f}, {1.6f, 0.5f}}, {true, true, false, true}},
      {"enters the lower left through two sides", {{-1, 1.5f}, {1.5f, -1}}, {false, false, true, false}},
      {"outside the parent", {{3, 3}, {4, 5}}, {false, false, false, false}},
      {"along the top side", {{0.5f, 2}, {1.5f, 2}}, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edge_quadrants(c.edge, kParent, kCentre), c.expected) << c.name;
  }
}

TEST(CircleQuadrants, TouchingACornerCounts) {
  // Distance from (5, 6) to the corner (2, 2) is exactly 5.
  EXPECT_EQ(circle_quadrants({{5, 6}, 5.0f}, kParent, kCentre), (Touched{true, false, false, false}));
  // Slightly less than the distance of 5, so even the nearest corner is out of reach.
  EXPECT_EQ(circle_quadrants({{5, 6}, 4.99f}, kParent, kCentre), (Touched{false, false, false, false}));
  EXPECT_EQ(circle_quadrants({{1, 1}, 0.01f}, kParent, kCentre), (Touched{true, true, true, true}));
}

TEST(EdgeTouchesRect, BoxesEndPointsAndSides) {
  struct Case {
    std::string name;
    Edge edge;
    bool expected;
  };
  const Rect r{0, 0, 1, 1};
  // The corner cases differ by little: x + y = 2 goes exactly through (1, 1) and touches, x + y =
  // 2.1 passes outside although the boxes overlap.
  const Case cases[] = {
      {"end point inside", {{0.5f, 0.5f}, {3, 3}}, true},
      {"end point on the border", {{1, 0.5f}, {3, 0.5f}}, true},
      {"crosses without an end inside", {{-1, 0.5f}, {2, 0.6f}}, true},
      {"box overlaps, line passes the corner outside", {{0.5f, 1.6f}, {1.6f, 0.5f}}, false},
      {"passes exactly through a corner", {{0, 2}, {2, 0}}, true},
      {"boxes apart", {{2, 2}, {3, 3}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(edge_touches_rect(c.edge, r), c.expected) << c.name;
}

}  // namespace
}  // namespace tivver::collision_detection
