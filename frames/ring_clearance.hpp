#pragma once
// Where a point lies in a letter: the even-odd point-in-ring test and the clearance of a
// point in the letter's material (−1 outside the outline or inside a hole, else the
// distance to the nearest edge of any ring). Both take one work step per ring edge.

#include <span>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

// Even-odd; an empty ring answers false without a step.
FrameResult<bool> point_in_ring(const Point& p, const Ring& ring, FrameWorkBudget& budget);

// `rings` holds at least one ring (callers make sure of it); one ring alone is a letter
// without holes.
FrameResult<double> ring_clearance(const Point& p, std::span<const Ring> rings, FrameWorkBudget& budget);

}  // namespace brennholt::frames
