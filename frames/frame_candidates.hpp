#pragma once
// The candidates mode: checks and bounds the request, then asks the candidate generator for
// each rail query and, within it, each letter group; one row list per query.

#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<models::frame_rails::CandidateAnswer> run_frame_candidates(
    const models::frame_rails::CandidateRequest& request, FrameWorkBudget& budget);

}  // namespace brennholt::frames
