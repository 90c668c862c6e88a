#pragma once
// Drilling positions along frame members behind a letter: at stations about 2 mm apart along
// each member's axis, the first position (on the axis, or shifted sideways across the
// profile) where a hole fits inside the member's profile and inside the letter's material.

#include <atomic>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"
#include "frames/letter_index.hpp"

namespace brennholt::frames {

using models::frame_drilling::DrillPosition;

struct DrillSettings {
  double diameter_mm = 0;
  double edge_mm = 0;
  double profile_mm = 0;
  double frame_edge_mm = 0;
};

// At most one position per station, in increasing axis position; with `first_only` the
// search ends at the first position. Callers check the settings and coordinates first and
// pass at least one ring.
FrameResult<std::vector<DrillPosition>> segment_drill_positions(const MemberSegment& segment, const LetterIndex& letter,
                                                                const DrillSettings& settings, bool first_only,
                                                                FrameWorkBudget& budget);

FrameResult<models::frame_drilling::Answer> run_frame_drilling(const models::frame_drilling::Request& request,
                                                               const std::atomic<bool>& stop);

}  // namespace brennholt::frames
