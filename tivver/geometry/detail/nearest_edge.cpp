#include "tivver/geometry/detail/nearest_edge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tivver/geometry/detail/grid_cells.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"

namespace tivver::geometry::detail {

NearestEdge::NearestEdge(std::span<const Point> points, const Rect& box, float reach)
    : points_(points), x0_(box.x_min), y0_(box.y_min), seen_(points.size(), 0) {
  const std::size_t n = points.size();
  const double width = box.width();
  const double height = box.height();
  // About one cell per edge, square cells.
  cell_ = std::sqrt(width * height / static_cast<double>(n));
  cell_ = std::max(cell_, std::max(width, height) / static_cast<double>(kMaxGridCellsPerSide));
  if (!(cell_ > 0.0) || !std::isfinite(cell_)) cell_ = std::max({width, height, 1.0});
  columns_ = std::clamp<std::size_t>(static_cast<std::size_t>(width / cell_) + 1, 1, kMaxGridCellsPerSide);
  rows_ = std::clamp<std::size_t>(static_cast<std::size_t>(height / cell_) + 1, 1, kMaxGridCellsPerSide);
  // Filing an edge in a few cells too many costs a test; leaving one out would lose it.
  const double margin = cell_ * 1e-3;
  const auto column = [this](double x) { return column_of(x); };
  const auto row = [this](double y) { return row_of(y); };
  std::vector<std::uint32_t> counts(columns_ * rows_ + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    cells_along(points[i], points[i + 1 == n ? 0 : i + 1], x0_, cell_, columns_, margin, column, row,
                [&](std::size_t c, std::size_t r) { ++counts[r * columns_ + c]; });
  }
  starts_.assign(columns_ * rows_ + 1, 0);
  for (std::size_t c = 0; c < columns_ * rows_; ++c) starts_[c + 1] = starts_[c] + counts[c];
  ids_.resize(starts_.back());
  std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) {
    cells_along(points[i], points[i + 1 == n ? 0 : i + 1], x0_, cell_, columns_, margin, column, row,
                [&](std::size_t c, std::size_t r) { ids_[filled[r * columns_ + c]++] = static_cast<std::uint32_t>(i); });
  }
  // A float squared distance strays from the exact one by a few units in the last place of
  // the coordinates it is made of; this is far more.
  rounding_ = 0x1p-16 * double{reach};
}

std::size_t NearestEdge::column_of(double x) const { return cell_index(x - x0_, cell_, columns_); }
std::size_t NearestEdge::row_of(double y) const { return cell_index(y - y0_, cell_, rows_); }

// Rings of cells around p's cell, nearest first, until the next ring lies beyond both the
// limit and the best distance found (each with the rounding allowance): every edge that could
// come nearer passes through a cell already seen.
float NearestEdge::min_squared_distance(Point p, double limit) const {
  if (++stamp_ == 0) {  // after 2^32 queries: forget every mark once
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  const std::size_t n = points_.size();
  float best = std::numeric_limits<float>::infinity();
  double bound = limit + rounding_;
  const auto c0 = static_cast<std::ptrdiff_t>(column_of(p.x));
  const auto r0 = static_cast<std::ptrdiff_t>(row_of(p.y));
  const auto columns = static_cast<std::ptrdiff_t>(columns_);
  const auto rows = static_cast<std::ptrdiff_t>(rows_);
  const auto visit = [&](std::ptrdiff_t c, std::ptrdiff_t r) {
    const std::size_t cell = static_cast<std::size_t>(r * columns + c);
    for (std::uint32_t k = starts_[cell]; k < starts_[cell + 1]; ++k) {
      const std::uint32_t i = ids_[k];
      if (seen_[i] == stamp_) continue;
      seen_[i] = stamp_;
      const float d = edge_squared_distance(points_[i], points_[i + 1 == n ? 0 : i + 1], p);
      if (d < best) {
        best = d;
        bound = std::min(bound, std::sqrt(double{d}) + rounding_);
      }
    }
  };
  for (std::ptrdiff_t ring = 0;; ++ring) {
    // Distance from p to the cells of this ring: beyond the block of the rings inside it, on
    // each side that has cells left.
    double gap = std::numeric_limits<double>::infinity();
    if (c0 - ring >= 0) gap = std::min(gap, double{p.x} - (x0_ + static_cast<double>(c0 - ring + 1) * cell_));
    if (c0 + ring < columns) gap = std::min(gap, x0_ + static_cast<double>(c0 + ring) * cell_ - p.x);
    if (r0 - ring >= 0) gap = std::min(gap, double{p.y} - (y0_ + static_cast<double>(r0 - ring + 1) * cell_));
    if (r0 + ring < rows) gap = std::min(gap, y0_ + static_cast<double>(r0 + ring) * cell_ - p.y);
    if (std::isinf(gap)) break;  // no cell left
    if (ring > 0 && gap > bound) break;
    const std::ptrdiff_t c_lo = std::max<std::ptrdiff_t>(c0 - ring, 0);
    const std::ptrdiff_t c_hi = std::min(c0 + ring, columns - 1);
    const std::ptrdiff_t r_lo = std::max<std::ptrdiff_t>(r0 - ring, 0);
    const std::ptrdiff_t r_hi = std::min(r0 + ring, rows - 1);
    for (std::ptrdiff_t c = c_lo; c <= c_hi; ++c) {
      if (r0 - ring >= 0) visit(c, r0 - ring);
      if (ring > 0 && r0 + ring < rows) visit(c, r0 + ring);
    }
    for (std::ptrdiff_t r = std::max(r_lo, r0 - ring + 1); r <= std::min(r_hi, r0 + ring - 1); ++r) {
      if (c0 - ring >= 0) visit(c0 - ring, r);
      if (ring > 0 && c0 + ring < columns) visit(c0 + ring, r);
    }
  }
  return best;
}

}  // namespace tivver::geometry::detail
