/*
 * Files edges under the grid cells they pass through, so that a query reads only the cells along
 * its own segment. The constructor fixes the layout, and inserting, removing and querying all
 * derive their cells from it through cells_of, so the same segment maps to the same cells each
 * time. They also share one scratch list, so a visitor must not call back into the grid.
 */
#include "tivver/geometry/detail/edge_grid.hpp"

#include <algorithm>
#include <cmath>

#include "tivver/geometry/detail/grid_cells.hpp"

namespace tivver::geometry::detail {

EdgeGrid::EdgeGrid(const Rect& box, std::size_t edge_count, std::size_t id_count)
    : x0_(box.x_min), y0_(box.y_min), seen_(id_count, 0) {
  const double width = std::max(double{box.width()}, 0.0);
  const double height = std::max(double{box.height()}, 0.0);
  const double extent = std::max(width, height);
  const double area = width * height;
  // A 100 by 50 box with 50 edges gets cells of side 10, hence 11 columns and 6 rows; a box
  // without area is divided along its longer side only.
  cell_ = area > 0.0 && edge_count > 0 ? std::sqrt(area / static_cast<double>(edge_count)) : extent;
  if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
  cell_ = std::max(cell_, extent / static_cast<double>(kMaxGridCellsPerSide));
  columns_ = std::clamp<std::size_t>(static_cast<std::size_t>(width / cell_) + 1, 1, kMaxGridCellsPerSide);
  rows_ = std::clamp<std::size_t>(static_cast<std::size_t>(height / cell_) + 1, 1, kMaxGridCellsPerSide);
  const double magnitude = std::max({std::fabs(double{box.x_min}), std::fabs(double{box.x_max}),
                                     std::fabs(double{box.y_min}), std::fabs(double{box.y_max})});
  // The second term follows the coordinates, as float rounding does: cells of 10 and coordinates
  // up to 100 give 0.011.
  margin_ = cell_ * 1e-3 + magnitude * 1e-5;
  cells_.resize(columns_ * rows_);
}

std::size_t EdgeGrid::column_of(double x) const {
  return cell_index(x - x0_, cell_, columns_);
}

std::size_t EdgeGrid::row_of(double y) const {
  return cell_index(y - y0_, cell_, rows_);
}

void EdgeGrid::cells_of(const Edge& edge, std::vector<std::size_t>& cells) const {
  cells.clear();
  cells_along(
      edge.start, edge.end, x0_, cell_, columns_, margin_, [this](double x) { return column_of(x); },
      [this](double y) { return row_of(y); },
      [&](std::size_t column, std::size_t row) { cells.push_back(row * columns_ + column); });
}

void EdgeGrid::insert(std::uint32_t id, const Edge& edge) {
  cells_of(edge, scratch_);
  for (const std::size_t cell : scratch_) cells_[cell].push_back(id);
}

void EdgeGrid::remove(std::uint32_t id, const Edge& edge) {
  cells_of(edge, scratch_);
  for (const std::size_t cell : scratch_) {
    std::vector<std::uint32_t>& ids = cells_[cell];
    const auto at = std::find(ids.begin(), ids.end(), id);
    // Order within a cell does not matter, so the last id fills the gap.
    if (at != ids.end()) {
      *at = ids.back();
      ids.pop_back();
    }
  }
}

}  // namespace tivver::geometry::detail
