#pragma once
// ring_contains_point for many points on few levels, as the pole search asks it: every cell
// of one subdivision level has its centre on one of a few horizontal lines. For each line the
// edges that cross it clearly (both ends well above and below it) are kept sorted by where
// they cross; a point's count is those crossing clearly to its right plus the edges tested
// one by one as ring_contains_point tests them: those with an end near the line, and those
// crossing too near the point for the sort to decide.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "tivver/geometry/detail/edge_hierarchy.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

class RayRows {
 public:
  // The ring, its box and the hierarchy of its edges must outlive this; coordinates finite.
  RayRows(std::span<const Point> points, const Rect& bbox, const EdgeHierarchy& edges);

  // Exactly ring_contains_point(points, bbox, p).
  bool contains(Point p);

 private:
  struct Crossing {
    float x;
    std::uint32_t edge;
    bool operator<(const Crossing& other) const { return x < other.x; }
  };
  struct Row {
    std::vector<Crossing> clear;      // sorted by x
    std::vector<std::uint32_t> near;  // tested one by one
  };

  const Row& row(float y);

  std::span<const Point> points_;
  Rect bbox_;
  const EdgeHierarchy& edges_;
  double level_margin_ = 0;  // beyond the reach of approx_eq and of the segment test's rounding
  float side_margin_ = 0;    // a crossing this near the point is tested one by one
  std::unordered_map<std::uint32_t, Row> rows_;  // by the bits of the level
  std::size_t stored_ = 0;
};

}  // namespace tivver::geometry::detail
