#pragma once
// Junctions between paths: the points where polylines of two different paths meet or
// cross, found by a sweep over x, each with the arc position on every path through it.

#include <span>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

inline constexpr std::size_t kMaxFeatureOutput = 200'000;

struct JunctionHit {
  std::size_t index = 0;  // the path
  double pos = 0;         // arc length along it
};

struct JunctionNode {
  Point q;
  std::vector<JunctionHit> hits;
};

// Nodes in the order they are created; with `with_hits` each carries its paths' positions.
FrameResult<std::vector<JunctionNode>> find_path_junctions(std::span<const Ring* const> paths, bool with_hits,
                                                           FrameWorkBudget& budget);

}  // namespace brennholt::frames
