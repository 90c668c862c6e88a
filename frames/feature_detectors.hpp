#pragma once
// Places along letter centrelines that deserve a hole whatever the spacing: the sharp
// corners of a fitted path, the rounded corner of a closed loop without sharp corners and
// the bend of a curved stroke; and the small operations the hole candidates share: the point
// at an arc length, a stroke end lengthened to the material's boundary, and the material
// clearance of a point.

#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_rails::Line;
using models::frame_rails::LineSegment;
using Path = models::frame_rails::RawPlan;  // points, their arc lengths, length, looped, lo, hi

// The point at arc length `pos`, extrapolated along the first or last edge beyond the ends.
FrameResult<Point> point_at_distance(const Path& path, double pos, FrameWorkBudget& budget);

// Arc lengths of the path's corners, ascending: vertices of 100° or less within [lo, hi];
// for a loop without one, its rounded corners.
FrameResult<std::vector<double>> find_path_corners(const Path& path, double lo, double hi, FrameWorkBudget& budget);

// The bend points of the line's runs of cubic segments: one per run that is at least 15 mm
// long and turns by 80° to under 170°, at its sample of greatest curvature.
FrameResult<std::vector<Point>> find_curve_corners(const Line& line, FrameWorkBudget& budget);

// −1 outside the first ring or inside a later one, else the distance to the nearest edge.
FrameResult<double> point_clearance(const Point& p, const Rings& polygons, FrameWorkBudget& budget);

// How far a stroke end is lengthened: the end must have more than `least_clearance` in the
// material (at least 0 when `inclusive`), and a ring edge is hit beyond `least_t` within
// [`u_from`, `u_to`] along it.
struct EndReach {
  double least_clearance;
  bool inclusive;
  double degenerate;  // ends closer than this to their neighbour stay as they are
  double least_t;
  double u_from;
  double u_to;
};
inline constexpr EndReach kLineEndReach{0, true, 1e-9, 1e-7, -1e-7, 1.0000001};

// The point where the ray from the end (the first point, or the last) along its last edge
// leaves the material, if it does.
FrameResult<std::optional<Point>> stroke_end_exit(const Ring& points, bool at_start, const Rings& polygons,
                                                  const EndReach& reach, FrameWorkBudget& budget);

// Lengthens an open polyline at one end up to the material's boundary, in place.
FrameStatus extend_line_end(Ring& points, bool at_start, const Rings& polygons, FrameWorkBudget& budget);

}  // namespace brennholt::frames
