#pragma once
// The proxy polygon of a rasterised part: one simple polygon that stands in for the part in
// the irregular-nesting engine. A single component is kept as the page traced it (its
// cleaned copy when that has three points or more); several are replaced by the convex hull
// of all their points. The result is moved so that its smallest x and y are 0.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/raster_service_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

using models::PointPair;

inline constexpr std::size_t kMaxProxyPaths = 100'000;
inline constexpr std::size_t kMaxProxyPoints = 2'000'000;
inline constexpr double kMaxProxyCoordinate = 1e9;
inline constexpr std::string_view kProxyComponentLimit = "Proxy component limit";
inline constexpr std::string_view kProxyPointLimit = "Proxy point limit";
inline constexpr std::string_view kInvalidProxyCoordinate = "Invalid proxy coordinate";

// Null when there is no polygon of three points or more.
std::expected<std::optional<models::ProxyPolygon>, std::string> build_proxy_polygon(
    const models::proxy_polygon::Request& request, const CancelFlag& stop);

// The monotone chain: from the point of smallest x (then y), every turn strictly positive;
// repeated and collinear points dropped. Fewer than 4 points come back unchanged. The
// points must be finite.
std::expected<std::vector<PointPair>, std::string> convex_hull(std::vector<PointPair> points, const CancelFlag& stop);

}  // namespace brennholt::raster
