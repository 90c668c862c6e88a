#pragma once
// Where a point lies in a letter: the even-odd point-in-ring test and the clearance of a
// point in the letter's material (−1 outside the outline or inside a hole, else the
// distance to the nearest edge of any ring). Both take one work step per ring edge.

#include <algorithm>
#include <span>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

// Whether the edge from `from` to `to` flips the even-odd count of a ray from `p` to the right.
inline bool edge_crosses_ray(const Point& p, const Point& from, const Point& to) {
  if ((p.y < to.y) == (p.y < from.y)) return false;
  return p.x < (p.y - to.y) * (from.x - to.x) / (from.y - to.y) + to.x;
}

// The squared distance from `p` to the edge from `u` to `v` (a zero-length edge divides by 1).
inline double squared_edge_distance(const Point& p, const Point& u, const Point& v) {
  const double ex = v.x - u.x;
  const double ey = v.y - u.y;
  double length2 = ex * ex + ey * ey;
  if (length2 == 0) length2 = 1;
  const double t = std::clamp(((p.x - u.x) * ex + (p.y - u.y) * ey) / length2, 0.0, 1.0);
  const double dx = p.x - u.x - t * ex;
  const double dy = p.y - u.y - t * ey;
  return dx * dx + dy * dy;
}

// Even-odd; an empty ring answers false without a step.
FrameResult<bool> point_in_ring(const Point& p, const Ring& ring, FrameWorkBudget& budget);

// `rings` holds at least one ring (callers make sure of it); one ring alone is a letter
// without holes.
FrameResult<double> ring_clearance(const Point& p, std::span<const Ring> rings, FrameWorkBudget& budget);

}  // namespace brennholt::frames
