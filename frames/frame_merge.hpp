#pragma once
// Straight support pieces that continue each other on one line and touch end to end become
// one: for every such pair, the single piece that covers both. It reads only the cancel flag.

#include <array>
#include <atomic>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_merge::MergeProposal;

// The four points in ascending order of their projection on the unit direction `u`; equal
// projections keep their order.
std::array<Point, 4> sort_merge_ends(std::array<Point, 4> ends, const Point& u);

FrameResult<std::vector<MergeProposal>> run_frame_merge(const models::frame_merge::Request& request,
                                                        const std::atomic<bool>& stop);

}  // namespace brennholt::frames
