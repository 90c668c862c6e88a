#pragma once
// Re-spacing a letter's support holes along the rails behind it. On every rail run the holes
// on the run are replaced by holes spread evenly between the run's kept holes (its ends,
// anchors and free ends), at the drilling step where possible, never closer than the support
// spacing to another hole, and only where a hole fits both the letter and the rail bar.

#include <cstdint>

#include "frames/frame_work_budget.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {

using models::frame_rails::Distribution;

// Checks one distribution and counts its points into the request's rail point count.
FrameStatus check_frame_spacing_input(const Distribution& distribution, std::uint64_t& rail_points);

// The new selection, ascending by y, then x.
FrameResult<FlaggedPoints> compute_frame_spacing(FlaggedPoints selection, const Distribution& distribution,
                                                 std::size_t required, FrameWorkBudget& budget);

// The distribute mode: one new selection per item.
FrameResult<std::vector<FlaggedPoints>> run_frame_distribute(const models::frame_rails::Distribute& request,
                                                             FrameWorkBudget& budget, std::uint64_t& rail_points);

}  // namespace brennholt::frames
