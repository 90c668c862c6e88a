#pragma once
// The exact preview of a native entity: lines stay lines, circles, arcs, ellipses and bulges
// become elliptical arc segments, and polynomial splines of degree 1 to 3 become lines or
// cubic Béziers equal to the spline on each knot span. What cannot be drawn exactly (rational
// or higher-degree splines) is refused, never approximated.

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "exchange/curve_segments.hpp"
#include "exchange/dxf_entity.hpp"

namespace brennholt::exchange {

using PreviewSegment = CurveSegment;

std::expected<std::vector<PreviewSegment>, std::string> convert_entity_for_svg(const DxfEntityRecord& entity);

std::vector<PreviewSegment> bulge_preview_segments(std::span<const DxfVertex> vertices, bool closed);

// The polynomial (unweighted) spline point at `u` on knot span `k`.
Vec2 evaluate_polynomial_spline_point(const DxfSpline& spline, std::size_t k, double u);

// The segment's start, end and the interior points where x or y is extremal.
std::vector<Vec2> segment_extreme_points(const PreviewSegment& segment);

}  // namespace brennholt::exchange
