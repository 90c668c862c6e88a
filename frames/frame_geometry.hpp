#pragma once
// The geometry mode of the rail command: the frame's shape, the audit of proposed pieces,
// or the covered shares, by the request's action; answered as JSON.

#include <string>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<std::string> build_frame_geometry(const models::frame_rails::GeometryRequest& request,
                                              FrameWorkBudget& budget);

}  // namespace brennholt::frames
