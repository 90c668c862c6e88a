#pragma once
// Whether proposed frame members would stay hidden behind a letter and could carry a hole:
// the share of each member's outline inside the letter, whether a hole fits along it, and,
// on request, the share of its area the letter covers.

#include <atomic>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<std::vector<models::frame_accept::DrillAcceptance>> run_frame_accept(
    const models::frame_accept::Request& request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
