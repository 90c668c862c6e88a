#pragma once
// The layout command: fits one chosen lattice on a sheet by its phase grid, with the
// learned vectors as the workbench turned them by the sheet angle. When that angle is not
// a quarter turn and a vector lies near an axis (a component below 1.5 pixels), the turned
// vectors are refitted to nearby pairs that keep the gap on the turned part's rasters, each
// pair is fitted too, and the best fit wins.

#include <expected>
#include <string>
#include <string_view>

#include "records/pattern_records.hpp"
#include "nesting/pattern/pattern_stop.hpp"

namespace brennholt::pattern {

using LayoutRequest = models::pattern_layout::Request;
using LayoutResult = models::pattern_layout::Result;

inline constexpr std::size_t kMaxLayoutVariants = 128;

inline constexpr std::string_view kInvalidLayoutRequest = "Invalid Pattern layout request";
inline constexpr std::string_view kMissingLayoutVariants = "Missing Pattern layout raster variants";
inline constexpr std::string_view kUnexpectedLayoutVariants = "Unexpected Pattern layout raster variants";

// A whole number of quarter turns, within 1e-9 of one.
bool is_quarter_turn(double degrees);
// Some component of the two vectors is below 1.5 in magnitude (one that is not finite counts
// as infinitely large).
bool is_near_axis(models::StrictPoint v1, models::StrictPoint v2);

std::expected<LayoutResult, std::string> run_pattern_layout(LayoutRequest request, const StopFlag& stop);

}  // namespace brennholt::pattern
