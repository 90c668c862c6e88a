#pragma once
// Vertex indices bucketed by square cells, to meet the pairs of vertices closer than a reach
// without looking at every pair.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tivver/geometry/point.hpp"
#include "tivver/geometry/rect.hpp"

namespace tivver::geometry::detail {

class VertexCells {
 public:
  // Cells a quarter of `reach` wide, unless that would make far more cells than points.
  VertexCells(std::span<const Point> points, const Rect& box, double reach);

  // Calls `visit(other)` for every vertex in the cells within reach of vertex k's cell.
  template <class Visit>
  void around(std::uint32_t k, Visit&& visit) const {
    const std::size_t c = cell_of_[k] % columns_;
    const std::size_t r = cell_of_[k] / columns_;
    const std::size_t r_end = std::min(rows_ - 1, r + reach_cells_);
    const std::size_t c_end = std::min(columns_ - 1, c + reach_cells_);
    for (std::size_t row = r > reach_cells_ ? r - reach_cells_ : 0; row <= r_end; ++row) {
      const std::size_t c_begin = c > reach_cells_ ? c - reach_cells_ : 0;
      const std::size_t first = starts_[row * columns_ + c_begin];
      const std::size_t last = starts_[row * columns_ + c_end + 1];
      for (std::size_t m = first; m < last; ++m) visit(members_[m]);
    }
  }

 private:
  std::size_t column(double x) const;
  std::size_t row(double y) const;

  double cell_ = 1;
  double x0_ = 0;
  double y0_ = 0;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  std::size_t reach_cells_ = 1;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> cell_of_;
  std::vector<std::uint32_t> members_;
};

}  // namespace tivver::geometry::detail
