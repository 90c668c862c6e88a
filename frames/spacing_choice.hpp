#pragma once
// The choose mode: the support points of each letter group among its candidate rows, taking
// over its seed where the spacing allows, and, where the item carries a distribution,
// re-spaced along its rails.

#include <cstdint>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {

FrameResult<std::vector<FlaggedPoints>> run_spacing_choice(const models::frame_rails::Choose& request,
                                                           FrameWorkBudget& budget, std::uint64_t& rail_points);

}  // namespace brennholt::frames
