// The offset of large rings without the union against Clipper's offset with it, on rings small
// enough for Clipper to be quick.

#include "tivver/geometry/detail/direct_offset.hpp"

#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "tivver/geometry/polygon_buffer.hpp"

namespace tivver::geometry {
namespace {

// Counter-clockwise stars: alternating radii at exact angles, or random radii.
std::vector<DPoint> star(std::size_t n, bool random_radii) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> radius(60.0, 140.0);
  std::vector<DPoint> ring;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = random_radii ? radius(random) : (i % 2 == 0 ? 100.0 : 80.0);
    const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    // Single-precision vertices, as the polygons hold them.
    ring.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
  }
  return ring;
}

double area(const std::vector<DPoint>& ring) {
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const DPoint a = ring[i];
    const DPoint b = ring[(i + 1) % ring.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5 * twice;
}

// Clipper's grid for a ring whose largest coordinate lies in [64, 128), as polygon_buffer sets
// it, and a float step at the coordinates of the random star.
constexpr double kScale = 0x1p25;
constexpr double kFloatStep = 0x1p-16;

TEST(DirectOffset, GivesClippersOffsetWhereTheUnionOnlyRemovesCornerLoops) {
  struct Case {
    std::size_t vertices;
    bool random_radii;
    double distance;
  };
  const Case cases[] = {
      {1500, false, 0.002},
      {1200, true, 0.0005},
      {1200, true, 0.0002},
  };
  for (const Case& c : cases) {
    const std::vector<DPoint> ring = star(c.vertices, c.random_radii);
    const auto direct = detail::direct_offset_ring(ring, c.distance, kScale);
    ASSERT_TRUE(direct) << c.vertices << " vertices, distance " << c.distance;
    const auto clipper = buffer_polygon(ring, c.distance);
    ASSERT_TRUE(clipper && clipper->size() == 1u);
    const std::vector<DPoint>& expected = clipper->front();
    // The same outline: equal areas, and every vertex of each one within a float step of a
    // vertex of the other (Clipper rounds to its grid, which sharp corners magnify; it may
    // also drop or add a vertex along a straight run).
    EXPECT_NEAR(area(*direct), area(expected), 1e-9 * area(expected)) << c.distance;
    for (const auto& [from, to] : {std::pair{&*direct, &expected}, std::pair{&expected, &*direct}}) {
      std::size_t unmatched = 0;
      for (const DPoint& p : *from) {
        double closest = INFINITY;
        for (const DPoint& q : *to) closest = std::min(closest, std::hypot(p.x - q.x, p.y - q.y));
        if (closest > kFloatStep) ++unmatched;
      }
      EXPECT_EQ(unmatched, 0u) << c.vertices << " vertices, distance " << c.distance;
    }
  }
}

TEST(DirectOffset, LeavesToTheUnionWhatOnlyTheUnionCanResolve) {
  // Spikes 0.4 apart at their feet merge at a distance of 1; a corner's crossing beyond its
  // 20-long edges; a clockwise ring; and a shrinking offset.
  EXPECT_FALSE(detail::direct_offset_ring(star(1500, false), 1.0, kScale));
  const std::vector<DPoint> notch{{0, 0}, {10, 0}, {10, 10}, {5, 0.1}, {0, 10}};
  EXPECT_FALSE(detail::direct_offset_ring(notch, 1.0, kScale));
  std::vector<DPoint> clockwise = star(1500, false);
  std::reverse(clockwise.begin(), clockwise.end());
  EXPECT_FALSE(detail::direct_offset_ring(clockwise, 0.02, kScale));
  EXPECT_FALSE(detail::direct_offset_ring(star(1500, false), -0.02, kScale));
}

}  // namespace
}  // namespace tivver::geometry
