#pragma once
// A chain of straight members made buildable: every segment becomes a strip of the profile
// width, neighbouring strips meet in a mitre at the crossing of their axes, ends rooted on the
// rail are cut or lengthened to the rail's outer face, and members left 0.1 mm long or less
// are dropped (the others keep their indices). A chain whose joint lies more than four widths
// from a member's end cannot be cut (null). It reads only the cancel flag.

#include <atomic>
#include <span>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_trim::TrimmedMember;

// One member per segment: its axis, its strip (right side at a and b, then left side at b
// and a) and its index.
std::vector<TrimmedMember> trim_member_quads(std::span<const models::frame_trim::Segment> segments, double width);

FrameResult<models::frame_trim::Answer> trim_frame(const models::frame_trim::Request& request,
                                                   const std::atomic<bool>& stop);

}  // namespace brennholt::frames
