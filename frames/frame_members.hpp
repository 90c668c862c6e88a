#pragma once
// The cut list of a finished frame: for each straight piece, given as its four-corner bar
// polygon, its length along the axis, its axis length, the mitre angles of its two end cuts
// and its axis ends. It reads only the cancel flag.

#include <atomic>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<std::vector<models::frame_members::FrameMember>> run_frame_members(
    const models::frame_members::Request& request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
