#pragma once
// The nearest edge of a large ring to a point, through a uniform grid of the cells each edge
// passes through: the pole search asks it for every cell of its subdivision, and the cells
// near a dense outline (a star of many long, thin spikes) lie among edges whose boxes overlap
// by the thousand, while only a few edges pass through any grid cell.

#include <cstdint>
#include <span>
#include <vector>

#include "tivver/geometry/point.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

class NearestEdge {
 public:
  // Edge i runs from points[i] to the next point; the points must outlive this and be finite,
  // and `box` holds them. `reach` bounds the coordinates of the points asked about.
  NearestEdge(std::span<const Point> points, const Rect& box, float reach);

  // The smallest edge_squared_distance from p over all edges, exactly, when its square root
  // is below `limit`; otherwise a value whose square root is at least `limit` (+infinity when
  // no edge comes near). Edges farther than the limit by more than the rounding of the float
  // distance are not measured.
  float min_squared_distance(Point p, double limit) const;

 private:
  std::size_t column_of(double x) const;
  std::size_t row_of(double y) const;

  std::span<const Point> points_;
  double x0_ = 0, y0_ = 0, cell_ = 1;
  std::size_t columns_ = 1, rows_ = 1;
  std::vector<std::uint32_t> starts_;  // cell c holds ids_[starts_[c] .. starts_[c + 1])
  std::vector<std::uint32_t> ids_;
  double rounding_ = 0;  // of a float distance at the reach
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t stamp_ = 0;
};

}  // namespace tivver::geometry::detail
