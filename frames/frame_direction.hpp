#pragma once
// Whether a stretch of a node chain runs vertically, and at which x a vertical piece along it
// would sit: judged from samples at 20, 40, 60 and 80 % of its arc length, so that a curled
// end or uneven node spacing does not lean an upright stroke. The pair command judges every
// stretch between two nodes; the support chain judges one whole polyline.

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_direction::NodeDirection;

inline constexpr std::size_t kMaxDirectionNodes = 500;

// For each k in [from, to) (from ≥ 1), the angle of the step from point k − 1 to point k
// against the vertical, in degrees.
std::vector<double> sample_step_angles(std::span<const Point> points, std::size_t from, std::size_t to);

// The whole polyline as one stretch; checks the node count (not the coordinates).
FrameResult<NodeDirection> span_direction(std::span<const Point> points, const std::atomic<bool>& stop);

FrameResult<std::vector<NodeDirection>> run_frame_direction(const models::frame_direction::Request& request,
                                                            const std::atomic<bool>& stop);

}  // namespace brennholt::frames
