// The pole search's index of large outlines against the plain kernels it stands in for, and
// the memo of successive searches against searches made afresh and against the literal one.

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "literal_reference.hpp"
#include "tivver/geometry/detail/edge_hierarchy.hpp"
#include "tivver/geometry/detail/nearest_edge.hpp"
#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/detail/ray_rows.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/pole_search.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {
namespace {

enum class Kind { alternating, spiky, traced };

// Star-shaped about the origin, so simple: two radii at exact angles (thin spikes), random
// radii, or a wavy letter-like curve of short edges.
std::vector<Point> outline(std::size_t n, Kind kind) {
  std::mt19937 random(static_cast<unsigned>(n) + static_cast<unsigned>(kind));
  std::uniform_real_distribution<double> spike(60.0, 140.0);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    double r = i % 2 == 0 ? 100.0 : 80.0;
    if (kind == Kind::spiky) r = spike(random);
    if (kind == Kind::traced) r = 100 + 25 * std::sin(5 * a) + 8 * std::cos(13 * a + 1) + noise(random);
    points.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return points;
}

SimplePolygon polygon(std::size_t n, Kind kind) { return *SimplePolygon::try_new(outline(n, kind)); }

// Points over the pole search's root square, half of them level with a vertex or a few floats
// off it, some on vertices and on the levels of cell centres: the cases the counting and the
// distances must get exactly right.
std::vector<Point> probes(const SimplePolygon& shape, std::mt19937& random) {
  const Rect root = square_around(shape.bbox());
  std::uniform_real_distribution<float> x(root.x_min, root.x_max);
  std::uniform_real_distribution<float> y(root.y_min, root.y_max);
  std::uniform_int_distribution<std::size_t> vertex(0, shape.vertex_count() - 1);
  std::uniform_int_distribution<int> ulps(-6, 6);
  std::vector<Point> result;
  for (int trial = 0; trial < 3000; ++trial) {
    Point p{x(random), y(random)};
    if (trial % 2 == 0) {
      const Point v = shape.points()[vertex(random)];
      p.y = v.y;
      if (trial % 4 == 0) p.x = v.x + (p.x - v.x) * 1e-3f;  // near the vertex
      for (int step = ulps(random); step != 0; step += step > 0 ? -1 : 1) {
        p.y = std::nextafter(p.y, step > 0 ? INFINITY : -INFINITY);
      }
    }
    if (trial % 10 == 1) p = shape.points()[vertex(random)];
    if (trial % 10 == 3) p.y = center(Rect{root.x_min, root.y_min, root.x_max, root.y_min + root.height() / 64}).y;
    result.push_back(p);
  }
  return result;
}

TEST(PoleIndex, NearestEdgeAndRowsGiveTheKernelsValues) {
  std::mt19937 random(11);
  for (const auto& [n, kind] : {std::pair{5000u, Kind::alternating}, std::pair{3000u, Kind::spiky},
                                std::pair{4000u, Kind::traced}}) {
    const SimplePolygon shape = polygon(n, kind);
    const Rect root = square_around(shape.bbox());
    const float reach = std::max({std::fabs(root.x_min), std::fabs(root.x_max), std::fabs(root.y_min), std::fabs(root.y_max)});
    const detail::NearestEdge nearest(shape.points(), shape.bbox(), reach);
    const detail::EdgeHierarchy edges(shape.points());
    detail::RayRows rows(shape.points(), shape.bbox(), edges);
    std::uniform_real_distribution<double> limit(0.0, 30.0);
    for (const Point p : probes(shape, random)) {
      EXPECT_EQ(rows.contains(p), detail::ring_contains_point(shape.points(), shape.bbox(), p))
          << n << " vertices at " << p.x << ", " << p.y;
      const float full = detail::min_squared_distance_to_ring(shape.points(), p);
      for (const double cutoff : {std::numeric_limits<double>::infinity(), limit(random), 0.01}) {
        const float found = nearest.min_squared_distance(p, cutoff);
        if (std::sqrt(double{full}) < cutoff) {
          EXPECT_EQ(found, full) << n << " vertices at " << p.x << ", " << p.y << ", limit " << cutoff;
        } else {
          EXPECT_GE(std::sqrt(double{found}), cutoff) << n << " vertices at " << p.x << ", " << p.y;
        }
      }
    }
  }
}

// Poles one after another, each avoiding those before, as the surrogate asks for them: with
// one memo for all, with a fresh one for each, and, on an outline whose searches stay small,
// as the literal search finds them.
TEST(PoleIndex, MemorisedSearchesFindWhatFreshAndLiteralSearchesFind) {
  for (const auto& [n, kind, literal] : {std::tuple{2000u, Kind::alternating, false},
                                         std::tuple{1500u, Kind::spiky, false},
                                         std::tuple{1100u, Kind::traced, true}}) {
    const SimplePolygon shape = polygon(n, kind);
    PoleSearchMemo memo;
    std::vector<Circle> poles{shape.poi()};
    for (int k = 0; k < 10; ++k) {
      const auto remembered = pole_search(shape, poles, memo);
      const auto fresh = pole_search(shape, poles);
      ASSERT_EQ(remembered.has_value(), fresh.has_value()) << n << " vertices, pole " << k;
      if (!fresh) break;
      EXPECT_EQ(*remembered, *fresh) << n << " vertices, pole " << k;
      if (literal && k < 3) {
        const auto expected = testing::literal_pole_search(shape.points(), shape.bbox(), poles);
        ASSERT_TRUE(expected);
        EXPECT_EQ(*fresh, *expected) << n << " vertices, pole " << k;
      }
      poles.push_back(*fresh);
    }
  }
  // A search whose circles do not continue the memo's starts afresh.
  const SimplePolygon shape = polygon(2000, Kind::alternating);
  PoleSearchMemo memo;
  const std::vector<Circle> first{shape.poi()};
  const auto second = pole_search(shape, first, memo);
  ASSERT_TRUE(second);
  const std::vector<Circle> other{*second};
  EXPECT_EQ(*pole_search(shape, other, memo), *pole_search(shape, other));
}

}  // namespace
}  // namespace tivver::geometry
