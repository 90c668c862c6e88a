#pragma once
// The geometric values every frame routine shares: points, letter rings (the first ring of
// a letter is its outline, later rings its holes; each ring closes by itself), the member
// quadrilateral, the three segment shapes of the requests, and the frame coordinate rule.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "records/frame_records.hpp"

namespace brennholt::frames {

using Point = models::FramePoint;
using Ring = models::Polyline;
using Rings = models::Polylines;
using Bounds = models::FrameBounds;
// a − n·w/2, b − n·w/2, b + n·w/2, a + n·w/2 with n the unit left normal of a→b.
using Quad = std::array<Point, 4>;

using AxisSegment = models::frame_merge::Segment;      // a, b
using MemberSegment = models::frame_accept::Segment;   // a, b, poly
using MeasuredSegment = models::frame_butt::Segment;   // a, b, poly, lengthMm

inline constexpr double kMaxFrameCoordinate = 1'000'000'000.0;

// Finite and at most 1e9 in magnitude.
inline bool valid_frame_coordinate(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxFrameCoordinate;
}
inline bool valid_frame_point(double x, double y) { return valid_frame_coordinate(x) && valid_frame_coordinate(y); }
inline bool valid_frame_point(const Point& p) { return valid_frame_point(p.x, p.y); }

// Adds the points to a request's running `count` of input points: false when the count passes
// `limit` or a point is not a valid frame point.
inline bool count_valid_points(const models::Polyline& points, std::uint64_t& count, std::uint64_t limit) {
  count += points.size();
  return count <= limit && std::ranges::all_of(points, [](const Point& p) { return valid_frame_point(p); });
}

// Euclidean length without overflow: m·√((dx/m)² + (dy/m)²), m the larger of |dx| and |dy|.
inline double frame_length(double dx, double dy) {
  const double m = std::max(std::fabs(dx), std::fabs(dy));
  if (m == 0) return 0;
  const double u = dx / m;
  const double v = dy / m;
  return m * std::sqrt(u * u + v * v);
}
// Between any two values with `x` and `y` (points, rail points).
template <class A, class B>
double frame_distance(const A& a, const B& b) {
  return frame_length(b.x - a.x, b.y - a.y);
}

// The profile and drilling settings of the drilling and acceptance commands: each finite
// and within [0, 100000], the diameter and the profile above 0.
inline bool valid_drilling_settings(double diameter_mm, double edge_mm, double profile_mm, double frame_edge_mm) {
  auto in_range = [](double v) { return std::isfinite(v) && v >= 0 && v <= 100'000; };
  return in_range(diameter_mm) && in_range(edge_mm) && in_range(profile_mm) && in_range(frame_edge_mm) &&
         diameter_mm > 0 && profile_mm > 0;
}

}  // namespace brennholt::frames
