#include "tivver/geometry/pole_search.hpp"

#include <gtest/gtest.h>

#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {
namespace {

TEST(PoleSearch, SquarePoleIsTheFirstCell) {
  const std::vector<Point> square{{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const auto pole = pole_search(square, Rect{0, 0, 8, 8}, {});
  ASSERT_TRUE(pole);
  EXPECT_EQ(*pole, (Circle{{4, 4}, 4}));
}

TEST(PoleSearch, LongRectangleKeepsTheCentre) {
  // The first cell is [0, 10] x [-4.5, 5.5]; its centre (5, 0.5) is never beaten.
  const auto p = SimplePolygon::try_new({{0, 0}, {10, 0}, {10, 1}, {0, 1}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->poi(), (Circle{{5, 0.5f}, 0.5f}));
}

TEST(PoleSearch, FindsTheWideEndOfAnLShape) {
  const auto l_shape = SimplePolygon::try_new({{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
  ASSERT_TRUE(l_shape);
  const Circle pole = l_shape->poi();
  EXPECT_TRUE(l_shape->contains_point(pole.center));
  // The largest inscribed circle of this L has radius 1.17 at the inner corner's diagonal.
  EXPECT_GT(pole.radius, 1.1f);
  EXPECT_LE(pole.radius, 1.18f);
}

TEST(PoleSearch, ThinSliverHasNoPole) {
  const std::vector<Point> sliver{{0, 0}, {1000, 0}, {1000, 0.001f}};
  const auto pole = pole_search(sliver, Rect{0, 0, 1000, 0.001f}, {});
  ASSERT_FALSE(pole);
  EXPECT_EQ(pole.error(),
            "no pole found with 10 levels of recursion. Please check the input shape: "
            "[Point(0.0, 0.0), Point(1000.0, 0.0), Point(1000.0, 0.001)]");
  EXPECT_FALSE(SimplePolygon::try_new(sliver));
}

TEST(PoleSearch, TinyShapeFarFromTheOriginStopsAtFloatResolution) {
  // 0.01 wide at x = 1000: depth-10 cells would be narrower than the float spacing there.
  const auto tiny = SimplePolygon::try_new({{1000, 500}, {1000.01f, 500}, {1000.01f, 500.01f}, {1000, 500.01f}});
  ASSERT_TRUE(tiny) << tiny.error();
  EXPECT_TRUE(tiny->contains_point(tiny->poi().center));
  EXPECT_NEAR(tiny->poi().radius, 0.005f, 0.001f);
}

TEST(PoleSearch, AvoidsEarlierPoles) {
  const auto square = SimplePolygon::try_new({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_TRUE(square);
  const Circle avoid{{5, 5}, 2};
  const auto pole = pole_search(*square, std::span(&avoid, 1));
  ASSERT_TRUE(pole);
  EXPECT_TRUE(square->contains_point(pole->center));
  EXPECT_FALSE(contains_point(avoid, pole->center));
  EXPECT_LE(pole->radius, distance_to_boundary(avoid, pole->center) + 1e-6f);
  EXPECT_GT(pole->radius, 1.0f);  // room enough in a corner
}

}  // namespace
}  // namespace tivver::geometry
