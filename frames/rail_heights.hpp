#pragma once
// The heights mode: the heights at which the horizontal rails may run behind the letters.
// An even grid over the usable band plus the heights of nearly horizontal centreline
// stretches, thinned to 0.05 mm apart and sampled down to at most 100, ascending.

#include <cstdint>
#include <vector>

#include "frames/frame_work_budget.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

inline constexpr std::size_t kMaxRailHeights = 100;

FrameResult<std::vector<double>> run_rail_heights(const models::frame_rails::Heights& request,
                                                  FrameWorkBudget& budget, std::uint64_t& rail_points);

}  // namespace brennholt::frames
