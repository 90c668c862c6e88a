#pragma once
// Letter contours thinned for the quicker overhang searches: every closed contour keeps the
// source vertices that lie more than 0.2 mm from the chord between their kept neighbours
// (Douglas–Peucker on an explicit stack), in source order, from the source's first vertex.
// The analysis counts its distance evaluations on a counter of its own.

#include <atomic>
#include <cstdint>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

inline constexpr std::uint64_t kAnalysisWorkLimit = 100'000'000;

// The points of a closed point list (its last point repeating the first) whose keep mark is
// set, in order, without the closing point.
Ring collect_kept_points(const Ring& closed, const std::vector<std::uint8_t>& keep);

FrameResult<std::vector<Rings>> run_frame_analysis(const models::frame_analysis::Request& request,
                                                   const std::atomic<bool>& stop);

}  // namespace brennholt::frames
