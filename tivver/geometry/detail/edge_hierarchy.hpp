#pragma once
// Boxes over runs of consecutive edges of a ring, over runs of those runs, and so on up to a
// handful: the edges of an outline follow each other in space, so a run's box is small, and
// the edges along a level are found by opening only the boxes that reach it.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry::detail {

class EdgeHierarchy {
 public:
  // Edge i runs from points[i] to the next point; the points must outlive the hierarchy.
  explicit EdgeHierarchy(std::span<const Point> points);

  // Calls visit(i) for every edge i with an end at or above `low` and an end at or below
  // `high`, in no fixed order.
  template <class Visit>
  void for_each_edge_across(float low, float high, Visit&& visit) const;

 private:
  struct Box {
    float x_min, y_min, x_max, y_max;
  };
  static constexpr std::size_t kFanOut = 8;

  template <class Visit>
  void across(std::size_t level, std::size_t node, float low, float high, Visit& visit) const;

  std::span<const Point> points_;
  std::vector<std::vector<Box>> levels_;  // levels_[0]: one box per kFanOut edges
};

template <class Visit>
void EdgeHierarchy::for_each_edge_across(float low, float high, Visit&& visit) const {
  const std::size_t top = levels_.size() - 1;
  for (std::size_t node = 0; node < levels_[top].size(); ++node) across(top, node, low, high, visit);
}

template <class Visit>
void EdgeHierarchy::across(std::size_t level, std::size_t node, float low, float high, Visit& visit) const {
  const Box& box = levels_[level][node];
  if (box.y_max < low || box.y_min > high) return;
  if (level > 0) {
    const std::size_t end = std::min(levels_[level - 1].size(), (node + 1) * kFanOut);
    for (std::size_t child = node * kFanOut; child < end; ++child) across(level - 1, child, low, high, visit);
    return;
  }
  const std::size_t n = points_.size();
  const std::size_t end = std::min(n, (node + 1) * kFanOut);
  for (std::size_t i = node * kFanOut; i < end; ++i) {
    const Point a = points_[i];
    const Point b = points_[i + 1 == n ? 0 : i + 1];
    if ((a.y >= low || b.y >= low) && (a.y <= high || b.y <= high)) visit(static_cast<std::uint32_t>(i));
  }
}

}  // namespace tivver::geometry::detail
