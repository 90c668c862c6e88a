#pragma once
// Neighbouring runs of a run raster: runs of adjacent rows that share at least one column
// are four-neighbour connected.

#include <algorithm>
#include <cstddef>
#include <span>

#include "records/run_rows.hpp"

namespace brennholt::raster::detail {

// The runs of `row` (sorted, disjoint) that share a column with [start, end], as a
// subrange [first, last) of positions in the row.
inline std::pair<std::size_t, std::size_t> overlapping_runs(std::span<const models::Run> row, std::int32_t start,
                                                            std::int32_t end) {
  const auto first = std::partition_point(row.begin(), row.end(), [&](const models::Run& r) { return r.end < start; });
  auto last = first;
  while (last != row.end() && last->start <= end) ++last;
  return {static_cast<std::size_t>(first - row.begin()), static_cast<std::size_t>(last - row.begin())};
}

}  // namespace brennholt::raster::detail
