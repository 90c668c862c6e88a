#pragma once
// Proxy normalisation: one outline chosen out of a set, brought to millimetres and given a
// second copy of its points relative to its box's lower corner, the form an irregular-
// nesting instance stores. Mode "plain" takes the single outline as it is; mode "offset"
// takes the largest of the outlines a polygon offset produced on the 0.0001 mm grid and
// preflights it for self-intersection.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "records/proxy_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

inline constexpr std::size_t kMaxNormalizePaths = 100'000;
inline constexpr std::size_t kMaxNormalizePoints = 2'000'000;
inline constexpr double kMaxNormalizeMillimetres = 1e9;
inline constexpr double kOffsetScale = 10'000;
inline constexpr std::string_view kNormalizeComponentLimit = "Proxy normalization component limit";
inline constexpr std::string_view kPlainNeedsOneComponent = "Plain proxy requires one component";
inline constexpr std::string_view kNormalizePointOverflow = "Proxy normalization point overflow";
inline constexpr std::string_view kNormalizePointLimit = "Proxy normalization point limit";
inline constexpr std::string_view kInvalidNormalizeCoordinate = "Invalid proxy normalization coordinate";

// Null when no outline has three points or more. An error of the preflight (offset mode) is
// the answer's error.
std::expected<std::optional<models::proxy_normalize::NormalizedProxy>, std::string> normalize_proxy(
    const models::proxy_normalize::Request& request, const CancelFlag& stop);

}  // namespace brennholt::raster
