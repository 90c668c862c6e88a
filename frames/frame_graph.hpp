#pragma once
// The strokes of a letter beyond a rail's outer face, as a graph of runs: the centre lines are
// cut at the face, the parts beyond it kept, and every loose end joined to a neighbouring part
// by a short straight connector that stays inside the letter (or split into it when it lies on
// it). Counted on the traces command's counter under a limit of its own.

#include <cstdint>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

inline constexpr WorkLimit kFrameGraphLimit{20'000'000, "Frame graph work limit"};

// One graph step on the traces command's counter.
inline FrameStatus frame_graph_work_tick(FrameWorkBudget& budget, std::uint64_t steps = 1) {
  return budget.tick_within(kFrameGraphLimit, steps);
}

// The pieces of every centre line beyond the face (split where other ends join them), then
// the connectors. Clearances of the letter take frame steps on the same counter.
FrameResult<std::vector<Ring>> build_frame_graph(const models::frame_traces::Prepare& prepare, double face_y,
                                                 FrameWorkBudget& budget);

}  // namespace brennholt::frames
