#pragma once
// A quick proof that no two non-adjacent edges of a vertex ring come near each other, for the
// crossing check of large outlines: a dense outline with long edges (a star of many thin
// spikes) has far more pairs of meeting boxes than edges, but a sweep line meets each edge
// only beside its neighbours in the sweep order.

#include <span>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry::detail {

// True only when no two non-adjacent edges touch or cross, no two adjacent edges fold back
// onto each other, and no vertex lies within a margin of an edge it does not belong to, the
// margin being far wider than the rounding of the single-precision segment test (64 units in
// the last place of the largest coordinate plus the longest edge). Then that test finds no
// pair either. Every turn is decided in double precision with the error bound of the classic
// robust orientation filter; a turn it cannot tell, a coordinate that is not finite, or a
// vertex within the margin of another edge answers false, leaving the ring to the full
// search.
//
// Two Shamos-Hoey sweeps, along x and along y: an edge pair that touches or crosses first
// meets as neighbours in the sweep order, and a vertex near an edge is near the neighbour
// beside it on the sweep line through it in one of the two directions.
//
// `clearance` widens the margin by that distance: the proof then also shows that every vertex
// keeps more than that from the edges it does not belong to.
bool certainly_no_crossing(std::span<const Point> points, double clearance = 0.0);

}  // namespace tivver::geometry::detail
