/*
 * Sorts vertex indices into grid cells by counting: the constructor picks the cell size, counts
 * points per cell, turns the counts into offsets and files each index, and the header's lookup
 * then reads those arrays.
 */
#include "tivver/geometry/detail/vertex_cells.hpp"

#include <cmath>

namespace tivver::geometry::detail {

VertexCells::VertexCells(std::span<const Point> points, const Rect& box, double reach) {
  const double width = double{box.x_max} - box.x_min;
  const double height = double{box.y_max} - box.y_min;
  cell_ = reach / 4;
  const double most_cells = 4.0 * static_cast<double>(points.size()) + 16.0;
  // One hundred points allow 416 cells: a 100 by 100 box with reach 4 would need 101 * 101, so the
  // cell grows from 1 to about 4.9.
  if (!(cell_ > 0) || (width / cell_ + 1) * (height / cell_ + 1) > most_cells) {
    cell_ = std::max(std::sqrt(width * height / most_cells), std::max(width, height) / most_cells);
  }
  x0_ = box.x_min;
  y0_ = box.y_min;
  columns_ = static_cast<std::size_t>(width / cell_) + 1;
  rows_ = static_cast<std::size_t>(height / cell_) + 1;
  reach_cells_ = static_cast<std::size_t>(std::ceil(reach / cell_));
  starts_.assign(columns_ * rows_ + 1, 0);
  cell_of_.reserve(points.size());
  for (const Point& p : points) {
    cell_of_.push_back(row(p.y) * columns_ + column(p.x));
    ++starts_[cell_of_.back() + 1];
  }
  // Counts of 2, 0, 3 become starts 0, 2, 2, 5: cell c owns members_ from starts_[c] up to
  // starts_[c + 1].
  for (std::size_t c = 0; c + 1 < starts_.size(); ++c) starts_[c + 1] += starts_[c];
  members_.resize(points.size());
  std::vector<std::size_t> fill(starts_.begin(), starts_.end() - 1);
  for (std::size_t k = 0; k < points.size(); ++k) {
    members_[fill[cell_of_[k]]++] = static_cast<std::uint32_t>(k);
  }
}

std::size_t VertexCells::column(double x) const {
  return std::min(columns_ - 1, static_cast<std::size_t>(std::max(0.0, (x - x0_) / cell_)));
}

std::size_t VertexCells::row(double y) const {
  return std::min(rows_ - 1, static_cast<std::size_t>(std::max(0.0, (y - y0_) / cell_)));
}

}  // namespace tivver::geometry::detail
