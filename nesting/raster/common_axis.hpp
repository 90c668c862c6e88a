#pragma once
// The plan of the common-axis search: in the orientation mode "common" all parts share one
// rotation, chosen by short probe runs. Given the candidate axes, the coarse ones and the
// probes measured so far, it answers which axes to probe next and the ranking of the
// results (narrowest strip first). An axis and its opposite are the same axis.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "records/raster_service_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxAxisAngles = 720;
inline constexpr std::size_t kMaxAxisRecords = 10'000;
inline constexpr std::size_t kFineAxisProbes = 8;
inline constexpr std::string_view kInvalidCommonAxis = "Invalid common axis request";

std::expected<models::common_axis::AxisResult, std::string> choose_common_axis(
    const models::common_axis::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
