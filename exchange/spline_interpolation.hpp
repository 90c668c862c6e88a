#pragma once
// A SPLINE given by its fit points alone (no control points or knots, as several CAD programs
// and libraries write it) as the cubic B-spline through those points that CAD programs build:
// chord-length parameters, those parameters as the interior knots, and end derivatives along
// the file's end tangents, each as long as the fit polygon. An end without a tangent in the
// file takes the direction estimated from the five nearest point differences (Akima's
// estimate; across the seam for a closed spline, so that it closes smoothly).

#include <cstddef>
#include <expected>
#include <string>

#include "exchange/dxf_entity.hpp"
#include "exchange/native_curve.hpp"

namespace brennholt::exchange {

// Fit points a spline may have: its control points are two more.
inline constexpr std::size_t kMaxSplineFitPoints = kMaxSplineControlPoints - 2;

// The spline with degree 3, control points and knots through its fit points (millimetres, after
// the entity's transformation); fit points and tangents unchanged, no weights. A spline whose
// last fit point meets its first (within the join gap) is closed, as CAD programs write closed
// fit-point splines without the closed flag: it is built as a closed one and carries the flag.
// Refused with the invalid-fit-points text when fewer than two distinct fit points remain or
// there are too many.
std::expected<DxfSpline, std::string> spline_through_fit_points(const DxfSpline& spline);

}  // namespace brennholt::exchange
