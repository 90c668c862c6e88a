#include "tivver/geometry/detail/edge_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tivver::geometry::detail {

namespace {

// Beyond a few thousand cells a side the grid costs more memory than it saves time.
constexpr std::size_t kMaxCellsPerSide = 4096;

std::size_t cell_index(double offset, double cell, std::size_t count) {
  const double c = offset / cell;
  if (!(c > 0.0)) return 0;  // NaN too: such an edge never collides, any cell will do
  if (c >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(c);
}

}  // namespace

EdgeGrid::EdgeGrid(const Rect& box, std::size_t edge_count, std::size_t id_count)
    : x0_(box.x_min), y0_(box.y_min), seen_(id_count, 0) {
  const double width = std::max(double{box.width()}, 0.0);
  const double height = std::max(double{box.height()}, 0.0);
  const double extent = std::max(width, height);
  const double area = width * height;
  cell_ = area > 0.0 && edge_count > 0 ? std::sqrt(area / static_cast<double>(edge_count)) : extent;
  if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = 1.0;
  cell_ = std::max(cell_, extent / static_cast<double>(kMaxCellsPerSide));
  columns_ = std::clamp<std::size_t>(static_cast<std::size_t>(width / cell_) + 1, 1, kMaxCellsPerSide);
  rows_ = std::clamp<std::size_t>(static_cast<std::size_t>(height / cell_) + 1, 1, kMaxCellsPerSide);
  const double magnitude = std::max({std::fabs(double{box.x_min}), std::fabs(double{box.x_max}),
                                     std::fabs(double{box.y_min}), std::fabs(double{box.y_max})});
  margin_ = cell_ * 1e-3 + magnitude * 1e-5;
  cells_.resize(columns_ * rows_);
}

std::size_t EdgeGrid::column_of(double x) const {
  return cell_index(x - x0_, cell_, columns_);
}

std::size_t EdgeGrid::row_of(double y) const {
  return cell_index(y - y0_, cell_, rows_);
}

// Column by column: the part of the segment over the column (widened by the margin) gives the
// rows, widened by the margin too.
void EdgeGrid::cells_of(const Edge& edge, std::vector<std::size_t>& cells) const {
  cells.clear();
  const double ax = edge.start.x, ay = edge.start.y, bx = edge.end.x, by = edge.end.y;
  const std::size_t first = column_of(std::min(ax, bx) - margin_);
  const std::size_t last = column_of(std::max(ax, bx) + margin_);
  for (std::size_t column = first; column <= last; ++column) {
    double y_low = std::min(ay, by);
    double y_high = std::max(ay, by);
    if (ax != bx) {
      const double left = column == 0 ? -std::numeric_limits<double>::infinity()
                                      : x0_ + static_cast<double>(column) * cell_ - margin_;
      const double right = column + 1 == columns_ ? std::numeric_limits<double>::infinity()
                                                  : x0_ + static_cast<double>(column + 1) * cell_ + margin_;
      const double t_left = std::clamp((left - ax) / (bx - ax), 0.0, 1.0);
      const double t_right = std::clamp((right - ax) / (bx - ax), 0.0, 1.0);
      const double y_a = ay + (by - ay) * t_left;
      const double y_b = ay + (by - ay) * t_right;
      // NaN bounds fall back to the whole segment's rows.
      if (!std::isnan(y_a) && !std::isnan(y_b)) {
        y_low = std::min(y_a, y_b);
        y_high = std::max(y_a, y_b);
      }
    }
    const std::size_t row_first = row_of(y_low - margin_);
    const std::size_t row_last = row_of(y_high + margin_);
    for (std::size_t row = row_first; row <= row_last; ++row) cells.push_back(row * columns_ + column);
  }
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
    if (at != ids.end()) {
      *at = ids.back();
      ids.pop_back();
    }
  }
}

}  // namespace tivver::geometry::detail
