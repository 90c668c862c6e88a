#pragma once
// The rails mode: tries every pair of candidate rail heights, chooses every group's support
// points on the pair's two rails, scores the pair by six numbers and answers the best pair,
// or nothing when no pair could be tried.

#include <cstdint>
#include <optional>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

using models::frame_rails::RailSelection;

inline constexpr double kScoreTolerance = 1e-7;

FrameResult<std::optional<RailSelection>> run_rail_placement(const models::frame_rails::Rails& request,
                                                             FrameWorkBudget& budget, std::uint64_t& rail_points);

}  // namespace brennholt::frames
