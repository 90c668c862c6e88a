#pragma once
// The connected areas of material of a raster (four neighbours: pixels that touch only at
// a corner are apart), each with its pixel count and bounding box, largest first.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/raster_mask_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxMaskComponents = 100'000;
inline constexpr std::string_view kComponentCountLimit = "Component count limit";

// Components of at least `min_area` pixels, by area descending; equal areas in the order in
// which a row-major scan meets their first pixel.
std::expected<std::vector<models::prefill::Component>, std::string> find_mask_components(
    const models::MaskComponentsRequest& request, const CancelFlag& stop);

}  // namespace brennholt::raster
