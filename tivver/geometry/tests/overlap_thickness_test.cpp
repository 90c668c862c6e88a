#include "tivver/geometry/overlap_thickness.hpp"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include "bench_polygons.hpp"

namespace tivver::geometry {
namespace {

std::vector<DPoint> rectangle(double x_min, double y_min, double x_max, double y_max) {
  return {{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}};
}

// Moved by (dx, dy) after a turn by `angle` about the origin, in double precision.
std::vector<DPoint> posed(const std::vector<DPoint>& ring, double angle, double dx, double dy) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  std::vector<DPoint> result;
  for (const DPoint& p : ring) result.push_back({p.x * c - p.y * s + dx, p.x * s + p.y * c + dy});
  return result;
}

// Touching gives 0 at any size and position; a band, a nested item and a poked-in corner give
// their thickness, twice the shared area over its perimeter.
TEST(OverlapThickness, MeasuresWhatTwoOutlinesShare) {
  const std::vector<DPoint> square = rectangle(0, 0, 10, 10);
  // A corner 3e-4 deep in the square, as single-precision placements leave one at
  // coordinates near 2,400: a triangle of area 4.5e-8 whose sides on the corner are h and d.
  const double d = 3e-4;
  const double h = 5 * d / (10 + d);
  const std::vector<DPoint> corner{{10 - d, 5}, {20, 0}, {20, 10}};
  struct Case {
    const char* name;
    std::vector<DPoint> a, b;
    double thickness;
    double tolerance;
  };
  const Case cases[] = {
      {"apart", square, rectangle(11, 0, 21, 10), 0.0, 0.0},
      {"touching along an edge", square, rectangle(10, 0, 20, 10), 0.0, 0.0},
      {"touching at a corner", square, rectangle(10, 10, 20, 20), 0.0, 0.0},
      {"a half-turned copy touching at 4,000", posed(square, 0, 4000.123, 1777.7),
       posed(square, std::numbers::pi, 4020.123, 1787.7), 0.0, 1e-10},
      {"a band of 0.5 x 10", square, rectangle(9.5, 0, 19.5, 10), 2 * 5.0 / 21.0, 1e-12},
      {"a sliver of 1e-4 at 4,000", posed(square, 0, 4000, 4000), posed(square, 0, 4010 - 1e-4, 4000),
       2 * 1e-3 / (20 + 2e-4), 1e-9},
      {"nested", square, rectangle(2, 2, 4, 4), 2 * 4.0 / 8.0, 1e-12},
      {"a poked-in corner at 2,400", posed(square, 0, 2400, 1600), posed(corner, 0, 2400, 1600),
       2 * d * h / (2 * h + 2 * std::hypot(d, h)), 1e-9},
  };
  for (const Case& c : cases) {
    const double thickness = overlap_thickness(c.a, c.b);
    EXPECT_NEAR(thickness, c.thickness, c.tolerance) << c.name;
    EXPECT_DOUBLE_EQ(overlap_thickness(c.b, c.a), thickness) << c.name << ", swapped";
  }
}

// On pairs of benchmark outlines at random places, the thickness agrees with the shared area
// that Boost.Geometry measures: no part is thicker than a disc of the whole shared area
// (sqrt(area / pi)), and the area is no more than a band of that thickness along both
// outlines.
TEST(OverlapThickness, AgreesWithTheSharedAreaOfBenchmarkOutlines) {
  namespace bg = boost::geometry;
  using BoostPoint = bg::model::d2::point_xy<double>;
  using BoostPolygon = bg::model::polygon<BoostPoint>;
  const auto polygons = testing::load_bench_polygons();
  if (polygons.empty()) GTEST_SKIP() << "no benchmark data";
  const auto to_boost = [](const std::vector<DPoint>& ring) {
    BoostPolygon polygon;
    for (const DPoint& p : ring) bg::append(polygon.outer(), BoostPoint(p.x, p.y));
    bg::append(polygon.outer(), BoostPoint(ring.front().x, ring.front().y));
    bg::correct(polygon);
    return polygon;
  };
  const auto perimeter = [](const std::vector<DPoint>& ring) {
    double length = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const DPoint& a = ring[i];
      const DPoint& b = ring[(i + 1) % ring.size()];
      length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
  };
  std::mt19937 random(79);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int sharing = 0;
  for (int trial = 0; trial < 400; ++trial) {
    const auto& first = polygons[random() % polygons.size()].points;
    const auto& second = polygons[random() % polygons.size()].points;
    std::vector<DPoint> a, b;
    for (const Point& p : first) a.push_back({p.x, p.y});
    for (const Point& p : second) b.push_back({p.x, p.y});
    a = posed(a, unit(random) * 2 * std::numbers::pi, 0, 0);
    b = posed(b, unit(random) * 2 * std::numbers::pi, (unit(random) - 0.5) * 20, (unit(random) - 0.5) * 20);
    std::vector<BoostPolygon> shared;
    bg::intersection(to_boost(a), to_boost(b), shared);
    double area = 0;
    for (const BoostPolygon& part : shared) area += bg::area(part);
    const double thickness = overlap_thickness(a, b);
    const double slack = 1e-9 * (perimeter(a) + perimeter(b));
    EXPECT_LE(thickness, std::sqrt(area / std::numbers::pi) + slack) << trial;
    EXPECT_LE(area, thickness * (perimeter(a) + perimeter(b)) / 2 + slack) << trial;
    if (area > 0) ++sharing;
  }
  EXPECT_GT(sharing, 100);
}

}  // namespace
}  // namespace tivver::geometry
