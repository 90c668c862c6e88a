#pragma once
// The brace command: mode "plan" answers the frame's whole brace layout, "add" one more
// vertical brace in a free gap beside a named member (or null), and "owners" the letters
// that a named member holds. The request is checked in full before any work.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "frames/brace_measures.hpp"

namespace brennholt::frames {

FrameResult<std::optional<braces::Brace>> add_frame_brace(const braces::Request& request, FrameWorkBudget& budget);

// The answer's JSON text, or its error text.
FrameResult<std::string> run_frame_braces(const braces::Request& request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
