#pragma once
// Polygon preflight: the first defect that keeps a closed outline from being a simple
// polygon, a zero-length edge or two non-adjacent edges that cross or touch, all within
// 1e-8. The irregular-nesting engine accepts simple polygons only, so every proxy is
// preflighted before an instance is built.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "records/raster_service_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

using models::PointPair;
using models::polygon_preflight::PreflightHit;

inline constexpr std::size_t kMaxPreflightPoints = 100'000;
inline constexpr double kMaxPreflightCoordinate = 1e9;
inline constexpr double kPreflightTolerance = 1e-8;
inline constexpr std::string_view kPreflightPointLimit = "Preflight point limit";
inline constexpr std::string_view kInvalidPreflightCoordinate = "Invalid preflight coordinate";

// Edge i runs from point i to point i + 1, the last back to point 0; a last point equal to
// the first is dropped first. Null for a clean ring or one of fewer than 3 points. Stop:
// "stopped".
std::expected<std::optional<PreflightHit>, std::string> preflight_polygon(std::span<const PointPair> points,
                                                                          const CancelFlag& stop);

// Whether edges ab and cd cross or touch within the preflight tolerance.
bool edges_meet(const PointPair& a, const PointPair& b, const PointPair& c, const PointPair& d);

}  // namespace brennholt::raster
