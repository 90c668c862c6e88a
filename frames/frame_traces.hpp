#pragma once
// Where letters reach beyond a rail: per item (one letter at one rail), the runs beyond the
// rail's outer face as a graph of run ends, walked breadth first from the nodes on the face
// and cut into paths; per component rooted on the face, its paths and the farthest distance
// reached along them. Items carry ready runs or the letter from which the runs are built.
// One step counter per call, under the traces' limit and the graph's.

#include <atomic>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_traces::TraceResult;

inline constexpr WorkLimit kFrameTraceLimit{20'000'000, "Frame trace work limit"};

inline FrameStatus frame_trace_work_tick(FrameWorkBudget& budget, std::uint64_t steps = 1) {
  return budget.tick_within(kFrameTraceLimit, steps);
}

double polyline_length(const Ring& points);

FrameResult<std::vector<std::vector<TraceResult>>> run_frame_traces(const models::frame_traces::Request& request,
                                                                    const std::atomic<bool>& stop);

}  // namespace brennholt::frames
