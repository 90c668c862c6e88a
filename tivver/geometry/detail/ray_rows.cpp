#include "tivver/geometry/detail/ray_rows.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "tivver/geometry/detail/polygon_queries.hpp"

namespace tivver::geometry::detail {

namespace {

// Rows kept at once, in crossings: the levels of one subdivision depth at a time, for the
// largest outlines.
constexpr std::size_t kMaxStoredCrossings = std::size_t{1} << 23;

}  // namespace

RayRows::RayRows(std::span<const Point> points, const Rect& bbox, const EdgeHierarchy& edges)
    : points_(points), bbox_(bbox), edges_(edges) {
  const double magnitude = std::max({std::fabs(double{bbox.x_min}), std::fabs(double{bbox.x_max}),
                                     std::fabs(double{bbox.y_min}), std::fabs(double{bbox.y_max})});
  const double extent = std::max(double{bbox.width()}, double{bbox.height()});
  level_margin_ = 0x1p-20 * magnitude;
  // The segment test of the ray places a crossing within a few units in the last place of the
  // ray's length (three extents at most) and of the coordinates.
  side_margin_ = static_cast<float>(0x1p-14 * (3.0 * extent + magnitude));
}

const RayRows::Row& RayRows::row(float y) {
  const std::uint32_t key = std::bit_cast<std::uint32_t>(y);
  if (const auto found = rows_.find(key); found != rows_.end()) return found->second;
  if (stored_ > kMaxStoredCrossings) {
    rows_.clear();
    stored_ = 0;
  }
  const RayProbe probe = ray_probe(bbox_, {bbox_.x_min, y});
  Row built;
  const std::size_t n = points_.size();
  edges_.for_each_edge_across(probe.below, probe.above, [&](std::uint32_t i) {
    const Point a = points_[i];
    const Point b = points_[i + 1 == n ? 0 : i + 1];
    const Point low = a.y < b.y ? a : b;
    const Point high = a.y < b.y ? b : a;
    // Clear of the line at both ends by more than approx_eq reaches, and by a share of the
    // edge's rise that keeps the segment test's parameter well inside the edge.
    const double clearance = level_margin_ + 1e-5 * (double{high.y} - low.y);
    if (double{low.y} < double{probe.below} - clearance && double{high.y} > double{probe.above} + clearance) {
      const double t = (double{y} - low.y) / (double{high.y} - low.y);
      built.clear.push_back({static_cast<float>(low.x + t * (double{high.x} - low.x)), i});
    } else {
      built.near.push_back(i);
    }
  });
  std::sort(built.clear.begin(), built.clear.end());
  stored_ += built.clear.size() + built.near.size();
  return rows_.emplace(key, std::move(built)).first->second;
}

bool RayRows::contains(Point p) {
  if (!box_holds(bbox_, p)) return false;
  const RayProbe probe = ray_probe(bbox_, p);
  const Row& line = row(p.y);
  const std::size_t n = points_.size();
  const auto crosses = [&](std::uint32_t i) {
    return ray_crosses(probe, points_[i], points_[i + 1 == n ? 0 : i + 1]);
  };
  // Clear crossings well to the right of p count; well to the left they cannot; those in
  // between, and the edges near the line, are tested.
  const auto first_near = std::lower_bound(line.clear.begin(), line.clear.end(), Crossing{p.x - side_margin_, 0});
  const auto first_right = std::upper_bound(first_near, line.clear.end(), Crossing{p.x + side_margin_, 0});
  std::size_t crossings = static_cast<std::size_t>(line.clear.end() - first_right);
  for (auto it = first_near; it != first_right; ++it) crossings += crosses(it->edge) ? 1 : 0;
  for (const std::uint32_t i : line.near) crossings += crosses(i) ? 1 : 0;
  return crossings % 2 == 1;
}

}  // namespace tivver::geometry::detail
