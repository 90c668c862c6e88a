#pragma once
// The body of the rail command: one call runs the mode its request names with a fresh work
// budget and rail point count, and answers the mode's JSON value (no mode marker) or one
// error text.

#include <atomic>
#include <string>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

FrameResult<std::string> run_frame_rails(models::frame_rails::Request request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
