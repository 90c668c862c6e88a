#include "tivver/geometry/fail_fast/generate_surrogate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "tivver/geometry/fail_fast/clip_ray.hpp"
#include "tivver/geometry/fail_fast/detail/pole_generation.hpp"

namespace tivver::geometry {
namespace {

SimplePolygon polygon(std::vector<Point> points) {
  auto built = SimplePolygon::try_new(std::move(points));
  EXPECT_TRUE(built.has_value()) << built.error();
  return std::move(*built);
}

SimplePolygon regular(float radius, int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    points.push_back({radius * static_cast<float>(std::cos(a)), radius * static_cast<float>(std::sin(a))});
  }
  return polygon(points);
}

// An L, centred near its centroid like an imported item.
const SimplePolygon kL = polygon({{-4, -4}, {6, -4}, {6, 0}, {0, 0}, {0, 6}, {-4, 6}});

SPSurrogateConfig with_ratio(float ratio) {
  SPSurrogateConfig config = kDefaultSPSurrogateConfig;
  config.fail_fast_pole_area_ratio = ratio;
  return config;
}

TEST(GenerateSurrogate, RatioOutsideZeroToOneIsRefused) {
  for (const float ratio : {1.5f, -0.1f, std::nanf("")}) {
    const auto surrogate = generate_surrogate(kL, with_ratio(ratio));
    ASSERT_FALSE(surrogate.has_value()) << ratio;
    EXPECT_EQ(surrogate.error(), "fail-fast pole area ratio must be between 0.0 and 1.0");
  }
  EXPECT_EQ(generate_surrogate(kL, with_ratio(0.0f))->fail_fast_pole_count, 0u);
  const auto all = generate_surrogate(kL, with_ratio(1.0f));
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->fail_fast_pole_count, all->poles.size());
}

TEST(GenerateSurrogate, DiscStopsAtEightPoles) {
  const SimplePolygon disc = regular(10, 64);
  const auto surrogate = generate_surrogate(disc, kDefaultSPSurrogateConfig);
  ASSERT_TRUE(surrogate.has_value());
  ASSERT_EQ(surrogate->poles.size(), 8u);
  EXPECT_EQ(surrogate->poles[0], disc.poi());
  EXPECT_EQ(surrogate->fail_fast_pole_count, 1u);  // the first pole alone covers half
  EXPECT_TRUE(surrogate->piers.empty());
  EXPECT_EQ(surrogate->config, kDefaultSPSurrogateConfig);
}

// The stop is polled between poles and within each pole's search: whenever it fires, the
// poles are those of the unstopped run up to the last finished search.
TEST(GenerateSurrogate, AStopKeepsThePolesFoundSoFar) {
  const SimplePolygon disc = regular(10, 64);
  const auto full = generate_surrogate(disc, kDefaultSPSurrogateConfig);
  ASSERT_TRUE(full.has_value());
  for (const int allowed : {0, 1, 5, 40}) {
    int polls = 0;
    const StopCheck stop_later = [&polls, allowed] { return ++polls > allowed; };
    const auto surrogate = generate_surrogate(disc, kDefaultSPSurrogateConfig, stop_later);
    ASSERT_TRUE(surrogate.has_value());
    ASSERT_GE(surrogate->poles.size(), 1u);
    EXPECT_LT(surrogate->poles.size(), full->poles.size()) << allowed << " polls";
    EXPECT_TRUE(std::equal(surrogate->poles.begin(), surrogate->poles.end(), full->poles.begin()))
        << allowed << " polls";
  }
}

TEST(GenerateSurrogate, PolesLieInsideAndApart) {
  for (const SimplePolygon& shape : {kL, polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}})}) {
    const auto surrogate = generate_surrogate(shape, kDefaultSPSurrogateConfig);
    ASSERT_TRUE(surrogate.has_value());
    ASSERT_GE(surrogate->poles.size(), 2u);
    EXPECT_LE(surrogate->poles.size(), 64u);
    float covered = 0;
    for (std::size_t i = 0; i < surrogate->poles.size(); ++i) {
      const Circle& pole = surrogate->poles[i];
      EXPECT_TRUE(shape.contains_point(pole.center));
      for (const Edge edge : shape.edges()) {
        EXPECT_GE(distance_to(edge, pole.center), pole.radius * 0.999f);
      }
      for (std::size_t j = 0; j < i; ++j) {
        const Circle& other = surrogate->poles[j];
        EXPECT_GE(distance(pole.center, other.center), (pole.radius + other.radius) * 0.999f);
      }
      covered += std::numbers::pi_v<float> * pole.radius * pole.radius;
      if (i + 1 == surrogate->fail_fast_pole_count) {
        EXPECT_GE(covered, shape.area() * 0.5f);
      }
    }
  }
}

TEST(GenerateSurrogate, ConvexHullIndicesAndArea) {
  const auto surrogate = generate_surrogate(kL, kDefaultSPSurrogateConfig);
  ASSERT_TRUE(surrogate.has_value());
  // Hull of the L: every vertex but the reflex corner (0, 0), counter-clockwise from (-4, -4).
  EXPECT_EQ(surrogate->convex_hull_indices, (std::vector<std::uint64_t>{0, 1, 2, 4, 5}));
  EXPECT_FLOAT_EQ(surrogate->convex_hull_area, 100.0f - 18.0f);
}

TEST(GenerateSurrogate, PiersLieInsideThePolygon) {
  SPSurrogateConfig config = kDefaultSPSurrogateConfig;
  config.fail_fast_pier_count = 2;
  const auto surrogate = generate_surrogate(kL, config);
  ASSERT_TRUE(surrogate.has_value());
  ASSERT_EQ(surrogate->piers.size(), 2u);
  for (const Edge& pier : surrogate->piers) {
    EXPECT_TRUE(kL.contains_point(pier.start));
    EXPECT_TRUE(kL.contains_point(pier.end));
    for (const Edge edge : kL.edges()) EXPECT_FALSE(collides_with(pier, edge));
  }
  // The piers reach into the arms that the poles leave uncovered, and differ.
  EXPECT_NE(surrogate->piers[0], surrogate->piers[1]);
  EXPECT_EQ(*generate_surrogate(kL, config), *generate_surrogate(kL, config));
}

TEST(ClipRay, PiecesBetweenPairedCrossings) {
  const SimplePolygon square = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const std::vector<Edge> across = clip_ray(square, {{-1, 2}, {5, 2}});
  ASSERT_EQ(across.size(), 1u);
  const float inset = 4.0f * ((1.0f - 0.999f) / 2.0f);
  EXPECT_FLOAT_EQ(across[0].start.x, inset);
  EXPECT_FLOAT_EQ(across[0].end.x, 4.0f - inset);
  EXPECT_EQ(across[0].start.y, 2.0f);

  // Through the corner (0, 4), which both of its edges report, then out through the right
  // side: three crossings; the equal pair gives nothing and the odd last one is dropped.
  EXPECT_TRUE(clip_ray(square, {{-2, 5}, {6, 1}}).empty());
  EXPECT_TRUE(clip_ray(square, {{-2, 5}, {-1, 7}}).empty());
}

// The cap is a parameter of the pole generation, so the stop can be shown without waiting for
// a thousand pole searches; generate_surrogate passes kMaxSurrogatePoles.
static_assert(kMaxSurrogatePoles == 1000);

TEST(GenerateSurrogateDeathTest, UnreachableStopRuleEndsAtThePoleCap) {
  SPSurrogateConfig config = kDefaultSPSurrogateConfig;
  config.pole_limits = {{{8, 1.0f}, {8, 1.5f}, {8, 2.0f}}};  // coverage never exceeds 1
  const SimplePolygon triangle = polygon({{0, 0}, {4, 0}, {0, 3}});
  EXPECT_EXIT(static_cast<void>(detail::generate_poles(triangle, config, 25)),
              ::testing::ExitedWithCode(101),
              "More than 25 poles were generated, please check the SPSurrogateConfig");
}

}  // namespace
}  // namespace tivver::geometry
