#include "nesting/raster/sheet_occupancy.hpp"

#include <algorithm>

namespace brennholt::raster {

SheetOccupancy::SheetOccupancy(const models::RunRows& blocked, std::int32_t height) {
  rows_.resize(static_cast<std::size_t>(std::max(height, 0)));
  gaps_.resize(rows_.size());
  const std::size_t given = std::min(blocked.row_count(), rows_.size());
  for (std::size_t y = 0; y < given; ++y) {
    const auto row = blocked.row(y);
    rows_[y].assign(row.begin(), row.end());
    measure(y);
  }
}

void SheetOccupancy::occupy(std::size_t y, models::Run run) {
  std::vector<models::Run>& row = rows_[y];
  // First run that ends at or after start − 1 (overlaps or touches from the left).
  auto first = std::partition_point(row.begin(), row.end(), [&](const models::Run& r) {
    return static_cast<std::int64_t>(r.end) < static_cast<std::int64_t>(run.start) - 1;
  });
  auto last = first;
  while (last != row.end() && static_cast<std::int64_t>(last->start) <= static_cast<std::int64_t>(run.end) + 1) {
    run.start = std::min(run.start, last->start);
    run.end = std::max(run.end, last->end);
    ++last;
  }
  if (first == last) {
    row.insert(first, run);
  } else {
    *first = run;
    row.erase(first + 1, last);
  }
  measure(y);
}

void SheetOccupancy::fill(std::size_t y, models::Run run) {
  rows_[y].assign(1, run);
  measure(y);
}

void SheetOccupancy::measure(std::size_t y) {
  const std::vector<models::Run>& row = rows_[y];
  RowGaps gaps;
  if (!row.empty()) {
    gaps.first_start = row.front().start;
    gaps.tail_start = row.back().end + 1;
    for (std::size_t i = 1; i < row.size(); ++i) {
      const std::int32_t start = row[i - 1].end + 1;
      const std::int32_t width = row[i].start - start;
      if (width <= gaps.widest) continue;
      gaps.widest = width;
      if (gaps.kept < RowGaps::kKept) gaps.widening[gaps.kept++] = {start, width};
    }
  }
  gaps_[y] = gaps;
}

}  // namespace brennholt::raster
