#include "tivver/geometry/detail/first_crossing.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/detail/sweep_simplicity.hpp"
#include "tivver/geometry/edge.hpp"

namespace tivver::geometry::detail {

namespace {

struct EdgeSpan {
  float x_min;
  float x_max;
  float y_min;
  float y_max;
  std::size_t index;
};

constexpr std::size_t kSpansBetweenStopChecks = 1024;
// From this size on, a sweep first tries to prove that no pair crosses.
constexpr std::size_t kSweepProofFrom = 1024;

bool has_nan(Point p) {
  return std::isnan(p.x) || std::isnan(p.y);
}

bool adjacent(std::size_t i, std::size_t j, std::size_t n) {
  return j == i + 1 || (i == 0 && j == n - 1);
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> first_crossing_edges(
    std::span<const Point> points, const StopCheck& stop) {
  const std::size_t n = points.size();
  if (n >= kSweepProofFrom && certainly_no_crossing(points)) return std::nullopt;
  std::vector<EdgeSpan> spans;
  spans.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Edge e = ring_edge(points, i);
    // A NaN coordinate makes the segment test fail, so such an edge never collides.
    if (has_nan(e.start) || has_nan(e.end)) continue;
    spans.push_back({std::min(e.start.x, e.end.x), std::max(e.start.x, e.end.x),
                     std::min(e.start.y, e.end.y), std::max(e.start.y, e.end.y), i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const EdgeSpan& a, const EdgeSpan& b) { return a.x_min < b.x_min; });

  std::optional<std::pair<std::size_t, std::size_t>> first;
  for (std::size_t a = 0; a < spans.size(); ++a) {
    if (a % kSpansBetweenStopChecks == 0 && stop_requested(stop)) return std::nullopt;
    // Sorted by x_min, so the segment test's box rejection in x spares every later edge once
    // one starts strictly right of this edge's end.
    for (std::size_t b = a + 1; b < spans.size() && spans[b].x_min <= spans[a].x_max; ++b) {
      // The same box rejection in y, before any further work.
      if (std::min(spans[a].y_max, spans[b].y_max) < std::max(spans[a].y_min, spans[b].y_min)) {
        continue;
      }
      const std::size_t i = std::min(spans[a].index, spans[b].index);
      const std::size_t j = std::max(spans[a].index, spans[b].index);
      if (adjacent(i, j, n)) continue;
      if (first && std::pair(i, j) >= *first) continue;
      if (collides_with(ring_edge(points, i), ring_edge(points, j))) first = std::pair(i, j);
    }
  }
  return first;
}

}  // namespace tivver::geometry::detail
