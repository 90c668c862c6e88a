#pragma once
// The three rasters every raster nesting mode works from, for one part: the part grown by
// the gap disk, the enclosed empty areas of that grown footprint (where smaller parts may
// go), and the part itself with its own holes filled.

#include <expected>
#include <string>

#include "records/raster_mask_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

std::expected<models::PartMasks, std::string> build_part_masks(const models::PartMasksRequest& request,
                                                               const CancelFlag& stop);

}  // namespace brennholt::raster
