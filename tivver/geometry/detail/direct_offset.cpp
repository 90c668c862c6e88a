#include "tivver/geometry/detail/direct_offset.hpp"

#include <algorithm>
#include <cmath>

#include "tivver/geometry/detail/sweep_simplicity.hpp"

namespace tivver::geometry::detail {

namespace {

// How far a concave corner's crossing may reach along its edges: short of their whole length
// by a margin far above the rounding of the corner's point.
constexpr double kTrimShare = 1.0 - 1e-6;

DPoint unit_normal(DPoint a, DPoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double f = 1.0 / std::sqrt(dx * dx + dy * dy);
  return {dy * f, -dx * f};
}

}  // namespace

std::optional<std::vector<DPoint>> direct_offset_ring(std::span<const DPoint> ring, double distance,
                                                      double grid_scale) {
  const std::size_t n = ring.size();
  if (n < 3 || !(distance > 0.0)) return std::nullopt;
  double twice_area = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const DPoint a = ring[i];
    const DPoint b = ring[i + 1 == n ? 0 : i + 1];
    twice_area += a.x * b.y - b.x * a.y;
  }
  if (!(twice_area > 0.0)) return std::nullopt;
  std::vector<DPoint> normals(n);
  std::vector<double> lengths(n);
  for (std::size_t i = 0; i < n; ++i) {
    const DPoint a = ring[i];
    const DPoint b = ring[i + 1 == n ? 0 : i + 1];
    lengths[i] = std::hypot(b.x - a.x, b.y - a.y);
    if (!(lengths[i] > 0.0)) return std::nullopt;
    normals[i] = unit_normal(a, b);
  }
  // A miter reaches distance × sqrt(2 / r) out; beyond the limit the corner is squared off.
  constexpr double smallest_r = 2.0 / (kSharpMiterLimit * kSharpMiterLimit);
  std::vector<DPoint> result;
  result.reserve(n + n / 2);
  double reach = distance;  // of any offset point from its corner
  std::vector<double> trimmed(n, 0.0);  // how far the concave corners cut into each offset edge
  // Each corner as Clipper offsets it, between the edge before it (k) and the edge after it
  // (j). A corner within the collinearity allowance leaves k as it is, as Clipper does.
  std::size_t k = n - 1;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t before = j == 0 ? n - 1 : j - 1;
    const DPoint v = ring[j];
    const DPoint nk = normals[k];
    const DPoint nj = normals[j];
    const double sin_a = std::clamp(nk.x * nj.y - nj.x * nk.y, -1.0, 1.0);
    const double cos_a = nk.x * nj.x + nk.y * nj.y;
    if (std::fabs(sin_a * distance * grid_scale) < 1.0 && cos_a > 0.0) {
      result.push_back({v.x + nk.x * distance, v.y + nk.y * distance});
      continue;
    }
    const double r = 1.0 + cos_a;
    if (sin_a * distance < 0.0) {
      // Concave: the two offset edges cross at the miter point, each cut short by the trim.
      if (!(r > 1e-9)) return std::nullopt;
      const double trim = std::fabs(distance * sin_a) / r;
      trimmed[before] += trim;
      trimmed[j] += trim;
      if (!(trimmed[before] < lengths[before] * kTrimShare) || !(trimmed[j] < lengths[j] * kTrimShare)) {
        return std::nullopt;
      }
      const double q = distance / r;
      result.push_back({v.x + (nk.x + nj.x) * q, v.y + (nk.y + nj.y) * q});
    } else if (r >= smallest_r) {
      const double q = distance / r;
      result.push_back({v.x + (nk.x + nj.x) * q, v.y + (nk.y + nj.y) * q});
      reach = std::max(reach, distance * std::sqrt(2.0 / r));
    } else {
      const double dx = std::tan(std::atan2(sin_a, cos_a) / 4.0);
      result.push_back({v.x + distance * (nk.x - nk.y * dx), v.y + distance * (nk.y + nk.x * dx)});
      result.push_back({v.x + distance * (nj.x + nj.y * dx), v.y + distance * (nj.y - nj.x * dx)});
      reach = std::max(reach, distance * std::hypot(1.0, dx));
    }
    k = j;
  }

  std::vector<Point> outline;
  outline.reserve(n);
  for (const DPoint& p : ring) outline.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  // The proof's own margin covers the rounding of the offset ring to single precision.
  if (!certainly_no_crossing(outline, 2.0 * reach)) return std::nullopt;
  return result;
}

}  // namespace tivver::geometry::detail
