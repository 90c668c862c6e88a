#pragma once
// Curved paths behind a letter cut into straight profile runs: each path is divided greedily
// into pieces no longer than the step that stay near the path and inside the letter, and a
// short last piece joins the one before it when they run in line. A counter of its own.

#include <atomic>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

inline constexpr WorkLimit kFramePieceLimit{50'000'000, "Frame piece work limit"};

FrameResult<models::frame_pieces::Answer> split_frame_pieces(const models::frame_pieces::Request& request,
                                                             const std::atomic<bool>& stop);

}  // namespace brennholt::frames
