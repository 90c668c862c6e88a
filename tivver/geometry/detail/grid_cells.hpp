#pragma once
// The cells of a uniform grid that a segment passes through: shared by the grids that index
// the edges of an outline for crossing and distance queries.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry::detail {

// Beyond a few thousand cells a side a grid costs more memory than it saves time.
inline constexpr std::size_t kMaxGridCellsPerSide = 4096;

// The cell of `offset` from the grid's origin, clamped to the grid's `count` cells; NaN too
// gives the first cell (such an edge never collides, any cell will do).
inline std::size_t cell_index(double offset, double cell, std::size_t count) {
  const double c = offset / cell;
  if (!(c > 0.0)) return 0;
  if (c >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(c);
}

// Calls cell(column, row) for every grid cell the segment a-b passes through, widened by
// `margin`: column by column, the rows of the part of the segment over the column (widened by
// the margin too). The grid's columns start at `x0` and are `cell_size` wide.
template <class Cell, class Column, class Row>
void cells_along(Point a, Point b, double x0, double cell_size, std::size_t columns, double margin,
                 Column&& column_of, Row&& row_of, Cell&& cell) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  const std::size_t first = column_of(std::min(ax, bx) - margin);
  const std::size_t last = column_of(std::max(ax, bx) + margin);
  for (std::size_t column = first; column <= last; ++column) {
    double y_low = std::min(ay, by);
    double y_high = std::max(ay, by);
    if (ax != bx) {
      const double left = column == 0 ? -std::numeric_limits<double>::infinity()
                                      : x0 + static_cast<double>(column) * cell_size - margin;
      const double right = column + 1 == columns ? std::numeric_limits<double>::infinity()
                                                 : x0 + static_cast<double>(column + 1) * cell_size + margin;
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
    const std::size_t row_first = row_of(y_low - margin);
    const std::size_t row_last = row_of(y_high + margin);
    for (std::size_t row = row_first; row <= row_last; ++row) cell(column, row);
  }
}

}  // namespace tivver::geometry::detail
