/*
 * Flattens the shapes of a variant into two lists of runs in the variant's own coordinates, with
 * one row record for each non-empty shape row. A row record points into its run list by index, so
 * the lists can grow while they are being filled. Solid rows stay in shape order; grown rows are
 * sorted by offset at the end.
 */
#include "nesting/raster/variant_footprint.hpp"

#include <algorithm>

namespace brennholt::raster {
namespace {

// Relies on the runs of a row being sorted, because min_start and max_end are read from its first
// and last run. Runs {0, 1} and {5, 9} with dx = 3 become {3, 4} and {8, 12}, so min_start is 3,
// max_end is 12 and the widest run is {8, 12}. Of equally long runs the first is kept.
void add_rows(const models::RunRows& rows, std::int32_t dx, std::int32_t dy, std::vector<FootprintRow>& out_rows,
              std::vector<models::Run>& out_runs) {
  for (std::size_t i = 0; i < rows.row_count(); ++i) {
    const auto row = rows.row(i);
    if (row.empty()) continue;
    FootprintRow footprint_row;
    footprint_row.dy = dy + static_cast<std::int32_t>(i);
    footprint_row.first = static_cast<std::uint32_t>(out_runs.size());
    footprint_row.count = static_cast<std::uint32_t>(row.size());
    footprint_row.widest = {row[0].start + dx, row[0].end + dx};
    for (const models::Run& run : row) {
      out_runs.push_back({run.start + dx, run.end + dx});
      if (run.end - run.start > footprint_row.widest.end - footprint_row.widest.start)
        footprint_row.widest = out_runs.back();
    }
    footprint_row.min_start = out_runs[footprint_row.first].start;
    footprint_row.max_end = out_runs.back().end;
    out_rows.push_back(footprint_row);
  }
}

}  // namespace

VariantFootprint make_variant_footprint(const models::fullnest_fresh::Variant& variant) {
  VariantFootprint footprint;
  footprint.variant_index = variant.variant_index;
  footprint.angle = variant.angle;
  footprint.w = variant.w;
  footprint.h = variant.h;
  for (const auto& shape : variant.parts) {
    add_rows(shape.lab_solid_runs, shape.x, shape.y, footprint.solid_rows, footprint.solid_runs);
    // The grown raster begins lab_pad pixels to the left of and above the solid one, so its origin
    // is moved back by that much.
    add_rows(shape.lab_dilated_runs, shape.x - shape.lab_pad, shape.y - shape.lab_pad, footprint.grown_rows,
             footprint.grown_runs);
    // Counts empty rows too, unlike add_rows, so the span from top to bottom covers the full
    // height of the shape's raster.
    const auto rows = static_cast<std::int32_t>(shape.lab_solid_runs.row_count());
    footprint.shape_rows += static_cast<std::uint64_t>(rows);
    if (rows == 0) continue;
    const std::int32_t top = shape.y, bottom = shape.y + rows - 1;
    footprint.rows_top = footprint.has_rows ? std::min(footprint.rows_top, top) : top;
    footprint.rows_bottom = footprint.has_rows ? std::max(footprint.rows_bottom, bottom) : bottom;
    footprint.has_rows = true;
  }
  // Only the row records move; their first and count still point at the same runs.
  std::stable_sort(footprint.grown_rows.begin(), footprint.grown_rows.end(),
                   [](const FootprintRow& a, const FootprintRow& b) { return a.dy < b.dy; });
  return footprint;
}

}  // namespace brennholt::raster
