#pragma once
// Filling the enclosed empty areas of a run raster: every empty pixel that cannot reach the
// raster border through empty pixels by steps left, right, up or down becomes material.
//
// The walk goes over the empty runs of the rows rather than over pixels: two empty runs in
// neighbouring rows are joined when they share a column, which is exactly four-neighbour
// reachability, at a cost in runs instead of in cells.

#include <cstdint>
#include <expected>
#include <string>

#include "records/run_rows.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster::detail {

// `rows`: h valid rows of width w (sorted, not overlapping, possibly touching). The answer
// is in normal form.
std::expected<models::RunRows, std::string> fill_enclosed_areas(const models::RunRows& rows, std::int32_t w,
                                                                std::int32_t h, const CancelFlag& stop);

}  // namespace brennholt::raster::detail
