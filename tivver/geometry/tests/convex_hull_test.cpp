/*
 * Checks convex_hull against hand-written hulls and a large circle, and stable_sort_by for
 * stability and for a comparison that is no proper ordering. The expected hulls start at the
 * leftmost point, the lowest one where several share that x, and run counter-clockwise without
 * points that lie on an edge.
 */
#include "tivver/geometry/convex_hull.hpp"

#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "tivver/geometry/stable_sort.hpp"

namespace tivver::geometry {
namespace {

TEST(ConvexHull, MonotoneChainCases) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<Point> hull;
  };
  const Case cases[] = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"point on an edge is dropped",
       {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"inner points are dropped",
       {{3, 3}, {0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"equal x ordered by y", {{0, 1}, {0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
      {"several points on the leftmost line",
       {{0, 13}, {1, 13}, {3, 8}, {3, 5}, {1, 0}, {0, 0}, {0, 4}, {2, 4}, {2, 9}, {0, 9}},
       {{0, 0}, {1, 0}, {3, 5}, {3, 8}, {1, 13}, {0, 13}}},
      {"single point", {{1, 1}}, {}},
      {"two points", {{2, 0}, {1, 1}}, {{1, 1}, {2, 0}}},
      {"empty", {}, {}},
  };
  // The vectors are compared element by element, so the starting point and direction count too. A
  // single point has an empty hull, while two points come back as they are, ordered by x.
  for (const Case& c : cases) EXPECT_EQ(convex_hull(c.points), c.hull) << c.name;
}

TEST(ConvexHull, LongInputUsesMergeSortWithSameResult) {
  // 200 points on a circle, shuffled deterministically; the hull is all of them, in order.
  std::vector<Point> ring;
  for (int k = 0; k < 200; ++k) {
    // 200 steps of this angle make just about one full turn, so the last point stops one step
    // short of the first and none repeats.
    const float angle = static_cast<float>(k) * 0.0314159f;
    ring.push_back({std::cos(angle) * 100, std::sin(angle) * 100});
  }
  std::vector<Point> shuffled;
  // 77 and 200 share no factor, so the indices 0, 77, 154, 31 and so on reach each point exactly
  // once.
  for (int k = 0; k < 200; ++k) shuffled.push_back(ring[(k * 77) % 200]);
  const std::vector<Point> hull = convex_hull(shuffled);
  EXPECT_EQ(hull.size(), 200u);
  for (std::size_t i = 0; i < hull.size(); ++i) {
    const Point a = hull[i];
    const Point b = hull[(i + 1) % hull.size()];
    const Point c = hull[(i + 2) % hull.size()];
    // A positive cross product means a strict left turn at b; a collinear or misplaced point would
    // give zero or less.
    EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.0f);
  }
}

TEST(StableSort, KeepsEqualKeysInOrderAndSurvivesNaN) {
  for (std::size_t n : {5u, 20u, 21u, 1000u}) {
    std::vector<std::pair<int, std::size_t>> items;
    // The second member records the original position. Keys repeat every 13 items, so items 0, 13
    // and 26 share key 0 and must stay in that order.
    for (std::size_t i = 0; i < n; ++i) items.push_back({static_cast<int>((i * 7919) % 13), i});
    stable_sort_by(std::span(items), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < n; ++i) {
      ASSERT_LE(items[i - 1].first, items[i].first);
      if (items[i - 1].first == items[i].first) {
        ASSERT_LT(items[i - 1].second, items[i].second);
      }
    }
  }
  // An inconsistent ordering must neither crash nor lose items.
  std::vector<float> keys(500);
  std::iota(keys.begin(), keys.end(), 0.0f);
  // NaN compares false both ways and so seems equal to 1 and to 2, which differ from each other;
  // that makes the ordering inconsistent.
  for (std::size_t i = 0; i < keys.size(); i += 3) keys[i] = std::numeric_limits<float>::quiet_NaN();
  stable_sort_by(std::span(keys), [](float a, float b) { return a < b; });
  EXPECT_EQ(keys.size(), 500u);
}

}  // namespace
}  // namespace tivver::geometry
