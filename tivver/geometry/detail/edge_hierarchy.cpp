/*
 * Builds the box levels bottom up: first one box per run of edges, then one per group of boxes
 * below, until at most kFanOut remain for a query to start from. 100 points give 13 boxes, then 2.
 */
#include "tivver/geometry/detail/edge_hierarchy.hpp"

#include <algorithm>
#include <utility>

namespace tivver::geometry::detail {

EdgeHierarchy::EdgeHierarchy(std::span<const Point> points) : points_(points) {
  const std::size_t n = points.size();
  std::vector<Box> boxes((n + kFanOut - 1) / kFanOut);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    Box box{points[b * kFanOut].x, points[b * kFanOut].y, points[b * kFanOut].x, points[b * kFanOut].y};
    // The run's edges end at the first point of the next run (or at point 0).
    const std::size_t end = std::min(n, (b + 1) * kFanOut);
    // Includes `end`, because the run's last edge reaches that point: with 10 points, the second
    // run covers points 8, 9 and 0.
    for (std::size_t i = b * kFanOut; i <= end; ++i) {
      const Point p = points[i == n ? 0 : i];
      box = {std::min(box.x_min, p.x), std::min(box.y_min, p.y), std::max(box.x_max, p.x), std::max(box.y_max, p.y)};
    }
    boxes[b] = box;
  }
  // Pushed even when empty, so a query finds a top level.
  levels_.push_back(std::move(boxes));
  while (levels_.back().size() > kFanOut) {
    const std::vector<Box>& below = levels_.back();
    std::vector<Box> above((below.size() + kFanOut - 1) / kFanOut);
    for (std::size_t b = 0; b < above.size(); ++b) {
      Box box = below[b * kFanOut];
      for (std::size_t c = b * kFanOut + 1; c < std::min(below.size(), (b + 1) * kFanOut); ++c) {
        box = {std::min(box.x_min, below[c].x_min), std::min(box.y_min, below[c].y_min),
               std::max(box.x_max, below[c].x_max), std::max(box.y_max, below[c].y_max)};
      }
      above[b] = box;
    }
    // This may reallocate the levels, so `below` must be fetched anew each round.
    levels_.push_back(std::move(above));
  }
}

}  // namespace tivver::geometry::detail
