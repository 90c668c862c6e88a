#pragma once
// The gap audit of a finished strip layout: the smallest true distance between two placed
// outlines (edge against edge, for pairs whose boxes come within the target gap plus one)
// and the smallest clearance to the strip's edges, with whether each keeps its minimum.
// Outlines are hole-free proxies, so an outline wholly inside another overlaps it: such a
// pair measures 0.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "records/raster_service_records.hpp"
#include "nesting/raster/raster_stop.hpp"

namespace brennholt::raster {

using models::PointPair;

inline constexpr std::size_t kMaxAuditPlacements = 10'000;
inline constexpr std::size_t kMaxAuditPoints = 2'000'000;
inline constexpr double kMaxAuditValue = 1e9;
inline constexpr std::string_view kAuditPlacementLimit = "Gap audit placement limit";
inline constexpr std::string_view kInvalidAuditDimensions = "Invalid gap audit dimensions";
inline constexpr std::string_view kAuditPointLimit = "Gap audit point limit";
inline constexpr std::string_view kAuditPolygonPoints = "Gap audit polygon needs three points";
inline constexpr std::string_view kInvalidAuditCoordinate = "Invalid gap audit coordinate";

std::expected<models::gap_audit::GapAudit, std::string> audit_layout_gaps(const models::gap_audit::Request& request,
                                                                          const CancelFlag& stop);

// The distance from p to the nearest point of the segment ab.
double point_segment_distance(const PointPair& p, const PointPair& a, const PointPair& b);

// The distance between segments a0a1 and b0b1: 0 when they cross or touch within 1e-9.
double segment_distance(const PointPair& a0, const PointPair& a1, const PointPair& b0, const PointPair& b1);

}  // namespace brennholt::raster
