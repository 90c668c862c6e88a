#pragma once
// A variant of a RARO DODI item as the placement scan reads it: the solid runs of all its
// shapes in the variant's box columns, grouped by shape row, and the grown runs shifted by
// each shape's pad. Built once per run from the prepared and checked request.

#include <cstdint>
#include <vector>

#include "records/fresh_records.hpp"

namespace brennholt::raster {

// One non-empty row of one shape: its runs are solid_runs[first, first + count).
struct FootprintRow {
  std::int32_t dy = 0;         // row offset in the variant's box
  std::int32_t min_start = 0;  // first column of its first run
  std::int32_t max_end = 0;    // last column of its last run
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  models::Run widest;  // its longest run
};

struct VariantFootprint {
  std::uint64_t variant_index = 0;
  double angle = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::vector<FootprintRow> solid_rows;
  std::vector<models::Run> solid_runs;
  std::vector<FootprintRow> grown_rows;  // by dy ascending (stable), for overlap tests
  std::vector<models::Run> grown_runs;
  // Row offsets spanned by the solid rows of all shapes, empty ones included: a position
  // that puts any of them off the sheet fits nowhere.
  bool has_rows = false;
  std::int32_t rows_top = 0;
  std::int32_t rows_bottom = 0;
  std::uint64_t shape_rows = 0;  // solid rows of all shapes, one scan unit each
};

using ItemFootprints = std::vector<VariantFootprint>;

// Requires every shape to carry checked solid and grown rows.
VariantFootprint make_variant_footprint(const models::fullnest_fresh::Variant& variant);

}  // namespace brennholt::raster
