#pragma once
// The members mode of the rail command: for every letter of the frame, the candidate rows of
// its connections (side posts and braces), the one row of its overhang supports and, when
// asked for, its placement features. The request is checked in full before any work.

#include <cstdint>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

// The ring list of the request's `shape`, `bars`, an item's `polys` or a member's `poly`:
// 1 to 10,000 rings of at least 3 valid points, counted into the request's input points.
FrameStatus check_member_polygons(const models::Polylines& rings, std::uint64_t& input_count);

FrameResult<std::vector<models::frame_rails::MemberCandidates>> run_member_candidates(
    const models::frame_rails::MembersRequest& request, FrameWorkBudget& budget);

}  // namespace brennholt::frames
