/*
 * Pins what import_simple_polygon mends and what it refuses. Nearly equal neighbours are dropped,
 * also across the end of the ring, while a vertex met again elsewhere or fewer than three
 * remaining points make it fail. Two error messages are compared word for word, so rewording them
 * breaks these tests.
 */
#include "tivver/geometry/import_simple_polygon.hpp"

#include <gtest/gtest.h>

namespace tivver::geometry {
namespace {

const std::vector<Point> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(ImportSimplePolygon, CleansClosingRepeatAndNearDuplicates) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    std::vector<Point> expected;
  };
  const Case cases[] = {
      {"closing repeat", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, kSquare},
      // The last point duplicates the first approximately and goes.
      {"closing point 1e-8 away", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1e-8f, 0}}, kSquare},
      {"run of near-equal points keeps the last",
       {{0, 0}, {10, 0}, {10, 1e-8f}, {10, 2e-8f}, {10, 10}, {0, 10}},
       {{0, 0}, {10, 2e-8f}, {10, 10}, {0, 10}}},
      {"clean input", kSquare, kSquare},
  };
  for (const Case& c : cases) {
    const auto imported = import_simple_polygon(c.points);
    // error() is read only when the check fails, as streamed operands are not evaluated otherwise.
    ASSERT_TRUE(imported) << c.name << ": " << imported.error();
    EXPECT_EQ(imported->points(), c.expected) << c.name;
  }
}

TEST(ImportSimplePolygon, RefusesWhatCleaningCannotFix) {
  // A figure of eight through one vertex.
  const auto eight =
      import_simple_polygon({{0, 0}, {2, 2}, {4, 0}, {4, 4}, {2, 2}, {0, 4}});
  ASSERT_FALSE(eight);
  EXPECT_EQ(eight.error(), "Simple polygon has non-consecutive duplicate vertices");
  // -0.0 and 0.0 are the same vertex here.
  EXPECT_FALSE(import_simple_polygon({{0, 0}, {2, 2}, {4, 0}, {4, 4}, {-0.0f, 0}, {0, 4}}));

  // The closing repeat goes before the points are counted: three become two, and the message lists
  // the two that are left.
  const auto two = import_simple_polygon({{0, 0}, {1, 1}, {0, 0}});
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error(), "Simple polygon must have at least 3 points: [Point(0.0, 0.0), Point(1.0, 1.0)]");
  EXPECT_FALSE(import_simple_polygon({}));
}

}  // namespace
}  // namespace tivver::geometry
