#pragma once
// Vertex reduction that never moves the boundary to the wrong side: in inflate mode the result
// covers the input, in deflate mode it lies within it. Each step makes the one local change
// that alters the area least and keeps the polygon simple; simplification stops as soon as
// the cumulative relative area change would exceed the tolerance.

#include <cstddef>
#include <optional>
#include <span>

#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

// Three consecutive vertex indices.
struct Corner {
  std::size_t prev = 0;
  std::size_t curr = 0;
  std::size_t next = 0;

  friend bool operator==(const Corner& a, const Corner& b) = default;
};

// A possible local change:
//   concave:     remove corner.curr (a reflex vertex in the walking direction);
//   collinear:   remove corner.curr (it lies on the line through its neighbours);
//   convex_pair: corner = (p0, p1, p2) and second = (p1, p2, p3) are both convex; p1 and p2
//                are replaced by the point where the lines p0-p1 and p2-p3 meet.
struct SimplifyCandidate {
  enum class Kind { concave, collinear, convex_pair } kind = Kind::collinear;
  Corner corner;
  Corner second;  // convex_pair only

  friend bool operator==(const SimplifyCandidate& a, const SimplifyCandidate& b) = default;
};

// The input is not changed; the result has no surrogate. Logs one "[PS]" line. When `stop`
// fires, the steps taken so far make the result; when it has fired before the call, the
// result is the polygon itself and nothing is logged. Under each of `held_angles` (radians)
// the result's rotated points span no more height than the input's: a convex pair whose
// point X would reach beyond is not a candidate.
SimplePolygon simplify_shape(const SimplePolygon& polygon, ShapeModifyMode mode, float tolerance,
                             const StopCheck& stop = {}, std::span<const float> held_angles = {});

// The point X replacing a convex pair, or nothing when the lines are parallel or meet on the
// wrong side (X must lie beyond p1 seen from p0 and beyond p2 seen from p3).
std::optional<Point> convex_pair_point(std::span<const Point> points, const Corner& c1,
                                       const Corner& c2);

// The area a candidate adds (inflate) or removes (deflate), or nothing for an invalid
// convex pair.
std::optional<float> candidate_area_change(std::span<const Point> points,
                                           const SimplifyCandidate& candidate);

}  // namespace tivver::geometry
