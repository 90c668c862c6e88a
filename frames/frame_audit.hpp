#pragma once
// Tests of proposed frame pieces against a frame shape and a letter: which pieces add
// material to the frame, how much of each the letter hides, and whether the frame stays in
// no more parts than before; and the share of polygons that letter contours cover.

#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<models::frame_rails::AuditAnswer> audit_frame_pieces(const models::frame_rails::AuditRequest& request,
                                                                 FrameWorkBudget& budget);

FrameResult<std::vector<double>> covered_shares(const models::frame_rails::CoveredRequest& request,
                                                FrameWorkBudget& budget);

}  // namespace brennholt::frames
