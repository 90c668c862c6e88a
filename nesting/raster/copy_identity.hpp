#pragma once
// Copy identity: which described part groups are rigid copies (rotation and translation, no
// mirror, no scale) of an earlier one, and the motion that carries the earlier one onto
// each. A copy's every point must land within 0.01 mm of its counterpart; the workbench
// then rasterises each distinct part once and derives its copies.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "records/raster_service_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxCopyShapes = 50'000;
inline constexpr std::size_t kMaxCopyPoints = 2'000'000;
inline constexpr std::size_t kMaxCopyRolesBytes = 2'000'000;
inline constexpr double kMaxCopyCoordinate = 1e9;
inline constexpr std::size_t kMaxCyclicCopyPoints = 2000;
inline constexpr double kCopyTolerance = 0.01;
inline constexpr std::uint64_t kCopyWorkLimit = 100'000'000;
inline constexpr std::string_view kCopyIdentityStopped = "Copy identity stopped";
inline constexpr std::string_view kCopyIdentityPartLimit = "Copy identity part limit";
inline constexpr std::string_view kInvalidCopyGeometry = "Invalid copy geometry";
inline constexpr std::string_view kCopyStoppedOrWorkLimit = "Copy identity stopped or work limit";

// One transform per shape, in order: the earliest base that it copies (first matching
// cyclic shift), or itself with the identity.
std::expected<std::vector<models::copy_identity::CopyTransform>, std::string> match_copy_identity(
    const models::copy_identity::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
