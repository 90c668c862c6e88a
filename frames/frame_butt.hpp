#pragma once
// T joints between straight frame pieces: one chosen end of one piece, where it touches the
// middle of another piece's side nearly square, is cut back onto that piece's face. One
// proposal per piece touched; it reads only the cancel flag.

#include <atomic>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using models::frame_butt::ButtProposal;

FrameResult<std::vector<ButtProposal>> run_frame_butt(const models::frame_butt::Request& request,
                                                      const std::atomic<bool>& stop);

}  // namespace brennholt::frames
