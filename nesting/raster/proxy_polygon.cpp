#include "nesting/raster/proxy_polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brennholt::raster {
namespace {

std::string stopped() { return std::string(kServiceStopped); }

// Twice the signed area of the triangle o, a, b: positive for a counter-clockwise turn with y up,
// zero when collinear. (0,0), (1,0), (1,1) gives 1.
double cross(const PointPair& o, const PointPair& a, const PointPair& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// One chain of the hull over `points` in the given order.
template <class Iterator>
std::expected<std::vector<PointPair>, std::string> hull_chain(Iterator begin, Iterator end, const CancelFlag& stop) {
  std::vector<PointPair> chain;
  std::size_t step = 0;
  for (auto it = begin; it != end; ++it, ++step) {
    // Before a point is added, earlier ones that would no longer make a strictly positive turn are
    // popped. For (0,0), (1,0), (2,0) the cross product is 0, so (1,0) goes. Each point is pushed
    // once and popped at most once, so the work is linear.
    if (stop_due(step, stop)) return std::unexpected(stopped());
    while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), *it) <= 0) chain.pop_back();
    chain.push_back(*it);
  }
  return chain;
}

constexpr std::size_t kFilterFrom = 4096;  // inputs this long are first thinned

// The points that are not strictly inside the octagon of the extreme points in eight
// directions. That octagon lies inside the hull, so what it drops is no hull vertex; the
// margin keeps every point whose side rounding could misjudge.
std::vector<PointPair> outside_extreme_octagon(const std::vector<PointPair>& points) {
  // The directions go round counter-clockwise in steps of 45 degrees, so the extreme points come
  // out in that order and form the octagon's corners without sorting.
  static constexpr double kDirections[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  PointPair extreme[8];
  double best[8];
  for (int d = 0; d < 8; ++d) best[d] = -std::numeric_limits<double>::infinity();
  double extent = 0;
  for (const PointPair& p : points) {
    extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    for (int d = 0; d < 8; ++d) {
      const double reach = kDirections[d][0] * p.x + kDirections[d][1] * p.y;
      if (reach > best[d]) {
        best[d] = reach;
        extreme[d] = p;
      }
    }
  }
  PointPair corners[8];
  int count = 0;
  // One point can be extreme in neighbouring directions. Repeats are removed, also between last
  // and first, because an edge of zero length has cross product 0 and would make no point count as
  // inside.
  for (const PointPair& p : extreme)
    if (count == 0 || !(p == corners[count - 1])) corners[count++] = p;
  while (count > 1 && corners[count - 1] == corners[0]) --count;
  // Without a triangle there is no interior, so nothing can be dropped.
  if (count < 3) return points;
  // Cross products are products of two lengths, so the margin scales with the square of the
  // largest coordinate: an extent of 1000 gives 0.001.
  const double margin = 1e-9 * extent * extent;
  std::vector<PointPair> kept;
  for (const PointPair& p : points) {
    bool inside = true;
    // A point is dropped only if it lies left of all edges by more than the margin. The corners
    // themselves stay, being at 0 from their own edges.
    for (int i = 0; i < count && inside; ++i) inside = cross(corners[i], corners[(i + 1) % count], p) > margin;
    if (!inside) kept.push_back(p);
  }
  return kept;
}

// Sorted by x, then y, without repeats. Points that tie on both keys are equal, so an
// unstable sort gives the stable sort's order.
void sort_unique(std::vector<PointPair>& points) {
  std::sort(points.begin(), points.end(),
            [](const PointPair& a, const PointPair& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
}

}  // namespace

std::expected<std::vector<PointPair>, std::string> convex_hull(std::vector<PointPair> points, const CancelFlag& stop) {
  if (points.size() < 4) return points;
  std::vector<PointPair> thinned;
  if (points.size() >= kFilterFrom) {
    thinned = outside_extreme_octagon(points);
    sort_unique(thinned);
  }
  // Thinned is empty for inputs under 4096 points. If thinning leaves fewer than four points, the
  // full set is sorted instead, so the early return below is not decided by the filter.
  if (thinned.size() >= 4) {
    points = std::move(thinned);  // the same hull, from fewer points
  } else {
    sort_unique(points);
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (points.size() < 4) return points;
  auto lower = hull_chain(points.begin(), points.end(), stop);
  if (!lower) return lower;
  // The same sorted points walked from right to left give the other side of the hull.
  auto upper = hull_chain(points.rbegin(), points.rend(), stop);
  if (!upper) return upper;
  // Each chain ends on the point the other starts with, so both lose their last. For the unit
  // square, (0,0), (1,0), (1,1) and (1,1), (0,1), (0,0) join to four corners.
  lower->pop_back();
  upper->pop_back();
  lower->insert(lower->end(), upper->begin(), upper->end());
  return lower;
}

std::expected<std::optional<models::ProxyPolygon>, std::string> build_proxy_polygon(
    const models::proxy_polygon::Request& request, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (request.paths.size() > kMaxProxyPaths) return std::unexpected(std::string(kProxyComponentLimit));
  std::size_t total = 0;
  // The running total spans the calls, so the point limit covers the paths and the cleaned copy
  // together. It is tested before a path's coordinates are scanned.
  auto check_points = [&](const std::vector<PointPair>& path) -> std::expected<void, std::string> {
    if (stop_requested(stop)) return std::unexpected(stopped());
    total += path.size();
    if (total > kMaxProxyPoints) return std::unexpected(std::string(kProxyPointLimit));
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (stop_due(i, stop)) return std::unexpected(stopped());
      // Written as a negated <= so that NaN is rejected too.
      if (!(std::fabs(path[i].x) <= kMaxProxyCoordinate) || !(std::fabs(path[i].y) <= kMaxProxyCoordinate))
        return std::unexpected(std::string(kInvalidProxyCoordinate));
    }
    return {};
  };
  for (const auto& path : request.paths)
    if (auto checked = check_points(path); !checked) return std::unexpected(checked.error());
  if (auto checked = check_points(request.cleaned); !checked) return std::unexpected(checked.error());

  std::vector<PointPair> polygon;
  if (request.paths.empty()) return std::nullopt;
  if (request.paths.size() == 1) {
    polygon = request.cleaned.size() >= 3 ? request.cleaned : request.paths.front();
    if (polygon.empty()) return std::nullopt;
  } else {
    std::vector<PointPair> all;
    // The total also counts the cleaned copy, so this is at least enough for the paths.
    all.reserve(total);
    for (const auto& path : request.paths) {
      if (stop_requested(stop)) return std::unexpected(stopped());
      all.insert(all.end(), path.begin(), path.end());
    }
    auto hull = convex_hull(std::move(all), stop);
    if (!hull) return std::unexpected(hull.error());
    // Four or more distinct points on one line leave just the two ends, which enclose nothing.
    if (hull->size() < 3) return std::nullopt;
    polygon = std::move(*hull);
  }

  models::ProxyPolygon proxy;
  // Both branches above have returned on an empty polygon, so front() exists.
  proxy.min_x = polygon.front().x;
  proxy.min_y = polygon.front().y;
  for (const PointPair& p : polygon) {
    proxy.min_x = std::min(proxy.min_x, p.x);
    proxy.min_y = std::min(proxy.min_y, p.y);
  }
  proxy.points.reserve(polygon.size());
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    proxy.points.push_back({polygon[i].x - proxy.min_x, polygon[i].y - proxy.min_y});
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  proxy.components = request.paths.size();
  // Zero paths returned earlier, so this is true for two or more.
  proxy.used_hull = request.paths.size() != 1;
  return proxy;
}

}  // namespace brennholt::raster
