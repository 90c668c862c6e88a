// The optimised crossing search and simplification against their literal transcriptions, on
// the benchmark outlines and on random outlines.

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "bench_polygons.hpp"
#include "literal_reference.hpp"
#include "log_capture.hpp"
#include "tivver/geometry/close_narrow_concavities.hpp"
#include "tivver/geometry/detail/first_crossing.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/detail/sweep_simplicity.hpp"
#include "tivver/geometry/pole_search.hpp"

namespace tivver::geometry {
namespace {

// Star-shaped outlines (simple), smooth or with random radii.
std::vector<Point> star(std::size_t n, bool spiky, std::mt19937& random) {
  std::uniform_real_distribution<double> jitter(-0.4, 0.4);
  std::uniform_real_distribution<double> radius(60.0, 140.0);
  std::uniform_real_distribution<double> noise(-0.2, 0.2);
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = (static_cast<double>(i) + jitter(random)) * 2 * std::numbers::pi / static_cast<double>(n);
    const double r = spiky ? radius(random) : 100 + 20 * std::sin(4 * a) + noise(random);
    points.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return points;
}

std::vector<std::vector<Point>> test_outlines() {
  std::vector<std::vector<Point>> outlines;
  for (const auto& polygon : testing::load_bench_polygons()) outlines.push_back(polygon.points);
  std::mt19937 random(3);
  for (const std::size_t n : {40u, 150u, 400u}) {
    outlines.push_back(star(n, false, random));
    outlines.push_back(star(n, true, random));
  }
  // Grid-aligned outlines give many equal keys, collinear runs and exact touches.
  outlines.push_back({{0, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 3}, {1, 3},
                      {1, 4}, {0, 4}, {0, 3}, {1, 2}, {0, 1}});
  return outlines;
}

TEST(Equivalence, FirstCrossingMatchesAllPairs) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> coordinate(0, 100);
  std::uniform_int_distribution<int> grid(0, 6);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<Point> points(static_cast<std::size_t>(4 + trial % 30));
    for (Point& p : points) {
      // Half the trials on a coarse grid, where touching and collinear cases abound.
      p = trial % 2 == 0 ? Point{coordinate(random), coordinate(random)}
                         : Point{static_cast<float>(grid(random)), static_cast<float>(grid(random))};
    }
    EXPECT_EQ(detail::first_crossing_edges(points), testing::all_pairs_first_crossing(points))
        << "trial " << trial;
  }
  for (const auto& outline : test_outlines()) {
    EXPECT_EQ(detail::first_crossing_edges(outline), std::nullopt);
  }
}

// The star of the scale benchmark: vertices alternating between two radii at exact angles.
std::vector<Point> two_radius_star(std::size_t n, double outer, double inner) {
  std::vector<Point> outline;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    outline.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return outline;
}

// The sweep's proof may only answer "no crossing" where every pair agrees; on the outlines it
// is meant for it must answer, or large outlines fall back to the slow search.
TEST(Equivalence, SweepProofOfNoCrossingAgreesWithAllPairs) {
  std::mt19937 random(41);
  std::uniform_real_distribution<float> coordinate(0, 100);
  std::uniform_int_distribution<int> grid(0, 6);
  int proven = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<Point> points(static_cast<std::size_t>(4 + trial % 12));
    for (Point& p : points) {
      p = trial % 2 == 0 ? Point{coordinate(random), coordinate(random)}
                         : Point{static_cast<float>(grid(random)), static_cast<float>(grid(random))};
    }
    if (!detail::certainly_no_crossing(points)) continue;
    ++proven;
    EXPECT_EQ(testing::all_pairs_first_crossing(points), std::nullopt) << "trial " << trial;
  }
  // Random rings are mostly tangled; only some are simple, and of those the proof finds some.
  EXPECT_GT(proven, 0);
  for (const auto& outline : test_outlines()) {
    if (outline.size() < 20) continue;  // the grid-aligned one has collinear runs: not proven
    EXPECT_TRUE(detail::certainly_no_crossing(outline)) << outline.size() << " vertices";
  }
  EXPECT_TRUE(detail::certainly_no_crossing(two_radius_star(10'000, 1000.0, 800.0)));
  // Touching, folding back and non-finite coordinates are left to the full search.
  EXPECT_FALSE(detail::certainly_no_crossing(std::vector<Point>{{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}));
  EXPECT_FALSE(detail::certainly_no_crossing(std::vector<Point>{{0, 0}, {4, 0}, {2, 0}, {2, 3}}));
  EXPECT_FALSE(detail::certainly_no_crossing(std::vector<Point>{{0, 0}, {4, 0}, {4, INFINITY}}));
}

// Above a few thousand points the largest pair distance skips blocks of points; the result is
// still the float of the all-pairs scan, here on a circle, whose many nearly equal diameters
// are where a skipped pair would show.
TEST(Equivalence, LargestPairDistanceOfManyPointsMatchesAllPairs) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
  std::vector<Point> circle;
  for (std::size_t i = 0; i < 6000; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / 6000.0;
    circle.push_back({static_cast<float>(1000 * std::cos(a) + noise(random)),
                      static_cast<float>(1000 * std::sin(a) + noise(random))});
  }
  float largest = 0;
  for (std::size_t i = 0; i < circle.size(); ++i) {
    for (std::size_t j = i + 1; j < circle.size(); ++j) largest = std::max(largest, squared_distance(circle[i], circle[j]));
  }
  EXPECT_EQ(detail::max_squared_distance_between(circle), largest);
}

// Poles one after another, each avoiding those before, as the surrogate asks for them.
TEST(Equivalence, PoleSearchMatchesMeasuringEveryCell) {
  std::vector<std::vector<Point>> outlines = test_outlines();
  outlines.push_back(two_radius_star(400, 100.0, 80.0));
  for (const auto& outline : outlines) {
    const auto polygon = SimplePolygon::try_new(outline);
    ASSERT_TRUE(polygon) << polygon.error();
    std::vector<Circle> poles;
    for (int k = 0; k < 12; ++k) {
      const auto expected = testing::literal_pole_search(polygon->points(), polygon->bbox(), poles);
      const auto found = pole_search(*polygon, poles);
      ASSERT_EQ(found.has_value(), expected.has_value()) << outline.size() << " vertices, pole " << k;
      if (!found) break;
      EXPECT_EQ(*found, *expected) << outline.size() << " vertices, pole " << k;
      poles.push_back(*found);
    }
  }
}

TEST(Equivalence, ContainmentAndDistanceMatchTheEdgeByEdgeForms) {
  std::mt19937 random(29);
  for (const auto& outline : test_outlines()) {
    const auto polygon = SimplePolygon::try_new(outline);
    ASSERT_TRUE(polygon) << polygon.error();
    const Rect box = polygon->bbox();
    std::uniform_real_distribution<float> x(box.x_min, box.x_max);
    std::uniform_real_distribution<float> y(box.y_min, box.y_max);
    std::uniform_int_distribution<std::size_t> vertex(0, outline.size() - 1);
    std::uniform_int_distribution<int> ulps(-6, 6);
    for (int trial = 0; trial < 200; ++trial) {
      Point p{x(random), y(random)};
      // Level with a vertex, or a few floats off it: the cases the vertex rule is about.
      if (trial % 2 == 0) {
        p.y = polygon->points()[vertex(random)].y;
        for (int step = ulps(random); step != 0; step += step > 0 ? -1 : 1) {
          p.y = std::nextafter(p.y, step > 0 ? INFINITY : -INFINITY);
        }
      }
      if (trial % 10 == 1) p = polygon->points()[vertex(random)];
      EXPECT_EQ(polygon->contains_point(p), testing::literal_contains_point(polygon->points(), box, p))
          << p.x << "," << p.y;

      float closest = std::numeric_limits<float>::max();
      for (std::size_t i = 0; i < outline.size(); ++i) closest = std::fmin(closest, distance_to(polygon->edge(i), p));
      EXPECT_EQ(std::sqrt(detail::min_squared_distance_to_ring(polygon->points(), p)), closest);
    }
  }
}

TEST(Equivalence, LargestPairDistanceMatchesAllPairs) {
  for (const auto& outline : test_outlines()) {
    float largest = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      for (std::size_t j = i + 1; j < outline.size(); ++j) {
        largest = std::max(largest, squared_distance(outline[i], outline[j]));
      }
    }
    EXPECT_EQ(detail::max_squared_distance_between(outline), largest);
  }
  std::vector<Point> with_nan(30, Point{1, 2});
  with_nan[27].y = std::nanf("");
  EXPECT_TRUE(std::isnan(detail::max_squared_distance_between(with_nan)));
  EXPECT_EQ(detail::max_squared_distance_between(std::vector<Point>{{1, 1}}), 0.0f);
}

TEST(Equivalence, SimplificationMatchesFullRebuild) {
  testing::LogCapture quiet;
  for (const auto& outline : test_outlines()) {
    const auto polygon = SimplePolygon::try_new(outline);
    ASSERT_TRUE(polygon) << polygon.error();
    for (const ShapeModifyMode mode : {ShapeModifyMode::inflate, ShapeModifyMode::deflate}) {
      for (const float tolerance : {0.0f, 0.001f, 0.01f, 0.05f, 0.3f}) {
        const std::vector<Point> expected =
            testing::literal_simplify(polygon->points(), polygon->area(), mode, tolerance);
        EXPECT_EQ(simplify_shape(*polygon, mode, tolerance).points(), expected)
            << outline.size() << " vertices, tolerance " << tolerance << ", mode "
            << (mode == ShapeModifyMode::inflate ? "inflate" : "deflate");
      }
    }
  }
}

// The large outlines the grid and the double-precision area are for: a star of 10,000
// vertices alternating between two radii, around the origin as the import centres it.
TEST(Equivalence, SimplificationOfALargeStarMatchesFullRebuild) {
  testing::LogCapture quiet;
  constexpr std::size_t kVertices = 10'000;
  const std::vector<Point> outline = two_radius_star(kVertices, 1000.0, 800.0);
  const auto polygon = SimplePolygon::try_new(outline);
  ASSERT_TRUE(polygon) << polygon.error();
  for (const ShapeModifyMode mode : {ShapeModifyMode::inflate, ShapeModifyMode::deflate}) {
    for (const float tolerance : {0.001f, 0.01f}) {
      const std::vector<Point> expected =
          testing::literal_simplify(polygon->points(), polygon->area(), mode, tolerance);
      const std::vector<Point> simplified = simplify_shape(*polygon, mode, tolerance).points();
      EXPECT_LT(simplified.size(), kVertices);
      EXPECT_EQ(simplified, expected) << "tolerance " << tolerance;
    }
  }
}

// Closing narrow concavities found once and re-checked as they come up, against passes that
// try every pair under the same rules: same bridges, in the same order, under cutoffs from the
// engine's default to ones that close almost every notch.
TEST(Equivalence, ClosingNarrowConcavitiesMatchesTryingEveryPair) {
  testing::LogCapture quiet;
  std::vector<std::vector<Point>> outlines;
  for (auto& outline : test_outlines()) {
    if (outline.size() <= 160) outlines.push_back(std::move(outline));
  }
  std::mt19937 random(11);
  for (int k = 0; k < 40; ++k) outlines.push_back(star(60 + k % 5 * 20, k % 2 == 0, random));
  outlines.push_back(two_radius_star(120, 100.0, 70.0));
  const NarrowConcavityCutoff cutoffs[] = {{0.01f, 0.01f}, {0.05f, 0.01f}, {0.15f, 0.1f}, {0.5f, 0.3f}};
  std::size_t changed = 0;
  for (const auto& outline : outlines) {
    const auto polygon = SimplePolygon::try_new(outline);
    ASSERT_TRUE(polygon) << polygon.error();
    for (const NarrowConcavityCutoff& cutoff : cutoffs) {
      const auto [expected, closed] =
          testing::literal_close_outside_concavities(polygon->points(), cutoff, polygon->diameter());
      const auto ours = detail::close_outside_concavities(*polygon, cutoff, {});
      EXPECT_EQ(ours.points, expected) << outline.size() << " vertices, cutoff " << cutoff.max_distance_ratio;
      EXPECT_EQ(ours.closed, closed);
      changed += closed > 0 ? 1 : 0;
    }
  }
  EXPECT_GE(changed, 40u);  // the cases close notches, not only leave outlines alone
}

}  // namespace
}  // namespace tivver::geometry
