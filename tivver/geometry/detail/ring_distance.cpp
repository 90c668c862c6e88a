#include "tivver/geometry/detail/ring_distance.hpp"

#include <cmath>
#include <limits>

namespace tivver::geometry::detail {

namespace {

// One register of single-precision lanes for the processor level being built: eight with AVX,
// four with baseline SSE2 (wider vectors there fall back to slow element-wise code).
#if defined(__AVX__)
constexpr std::size_t kLanes = 8;
#else
constexpr std::size_t kLanes = 4;
#endif
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
using Mask = int __attribute__((vector_size(kLanes * sizeof(int))));

// Squared distance from p to the closest point of the segment a-b, as distance_to computes it
// before its square root.
float scalar_squared_distance(Point a, Point b, Point p) {
  const float lx = b.x - a.x;
  const float ly = b.y - a.y;
  const float q = lx * lx + ly * ly;
  if (q == 0.0f) return squared_distance(p, a);
  const float t = ((p.x - a.x) * lx + (p.y - a.y) * ly) / q;
  const Point closest = t < 0.0f ? a : (t > 1.0f ? b : Point{a.x + lx * t, a.y + ly * t});
  return squared_distance(p, closest);
}

}  // namespace

float min_squared_distance_to_ring(std::span<const Point> points, Point p) {
  const std::size_t n = points.size();
  // One running minimum per lane; the minimum is exact, so combining the lanes in any order
  // gives the same value as one pass in edge order. `d < m` never takes a NaN.
  Floats lane_min = Floats{} + std::numeric_limits<float>::infinity();
  const Floats px = Floats{} + p.x;
  const Floats py = Floats{} + p.y;
  std::size_t i = 0;
  for (; i + kLanes < n; i += kLanes) {
    Floats ax, ay, bx, by;
    for (std::size_t j = 0; j < kLanes; ++j) {
      ax[j] = points[i + j].x;
      ay[j] = points[i + j].y;
      bx[j] = points[i + j + 1].x;
      by[j] = points[i + j + 1].y;
    }
    // The scalar branches as lane selects, giving the same floats: when q is zero the start
    // is taken whatever t is; a NaN t otherwise stays NaN.
    const Floats lx = bx - ax;
    const Floats ly = by - ay;
    const Floats q = lx * lx + ly * ly;
    const Floats t = ((px - ax) * lx + (py - ay) * ly) / q;
    Floats cx = ax + lx * t;
    Floats cy = ay + ly * t;
    const Mask past_end = t > 1.0f;
    cx = past_end ? bx : cx;
    cy = past_end ? by : cy;
    const Mask at_start = (q == 0.0f) | (t < 0.0f);
    cx = at_start ? ax : cx;
    cy = at_start ? ay : cy;
    const Floats dx = px - cx;
    const Floats dy = py - cy;
    const Floats d = dx * dx + dy * dy;
    lane_min = d < lane_min ? d : lane_min;
  }
  float smallest = std::numeric_limits<float>::infinity();
  for (; i < n; ++i) {
    const float d = scalar_squared_distance(points[i], points[i + 1 == n ? 0 : i + 1], p);
    smallest = d < smallest ? d : smallest;
  }
  for (std::size_t j = 0; j < kLanes; ++j) smallest = lane_min[j] < smallest ? lane_min[j] : smallest;
  return smallest;
}

float max_squared_distance_between(std::span<const Point> points) {
  const std::size_t n = points.size();
  Floats lane_max = Floats{};
  Mask lane_nan = Mask{};
  float largest = 0.0f;
  bool nan = false;
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = points[i];
    const Floats ax = Floats{} + a.x;
    const Floats ay = Floats{} + a.y;
    std::size_t j = i + 1;
    for (; j + kLanes <= n; j += kLanes) {
      Floats bx, by;
      for (std::size_t k = 0; k < kLanes; ++k) {
        bx[k] = points[j + k].x;
        by[k] = points[j + k].y;
      }
      const Floats dx = ax - bx;
      const Floats dy = ay - by;
      const Floats d = dx * dx + dy * dy;
      lane_nan |= d != d;
      lane_max = d > lane_max ? d : lane_max;
    }
    for (; j < n; ++j) {
      const float d = squared_distance(a, points[j]);
      nan |= std::isnan(d);
      largest = d > largest ? d : largest;
    }
  }
  // The maximum is exact, so the lanes combine in any order to the one-pass value.
  for (std::size_t k = 0; k < kLanes; ++k) {
    nan |= lane_nan[k] != 0;
    largest = lane_max[k] > largest ? lane_max[k] : largest;
  }
  return nan ? std::numeric_limits<float>::quiet_NaN() : largest;
}

}  // namespace tivver::geometry::detail
