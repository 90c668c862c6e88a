#pragma once
// Straight members slid sideways until they hide behind the letter: for one member axis, the
// strips at side offsets 0, +2, −2, +4, … mm within the profile whose outline lies at least
// 97.5 % inside the letter, with their cost, whether a hole can be drilled in them and, given
// the exact outline, how much of them it covers. An axis to be made vertical gets a group of
// vertical strips first.

#include <atomic>
#include <optional>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"

namespace brennholt::frames {

using FitProposal = models::SegmentResult;
using FitGroups = std::vector<std::vector<FitProposal>>;

// The fit of one axis; the region and outlines are the caller's.
struct FitInput {
  Point a;
  Point b;
  double width = 0;
  bool vertical = false;
  double x = 0;
  const Rings* polys = nullptr;
  const Rings* exact_polys = nullptr;               // none: no covered share
  const models::Drilling* drilling = nullptr;       // none: no drillable flag
};

// A letter region of the fitting and chain requests: 1 or more rings of at least 3 valid
// points, at most 200,000 points in all.
bool valid_fit_region(const Rings& polys);
bool valid_fit_drilling(const models::Drilling& drilling);

// The groups of `input` on a fresh budget of its own.
FrameResult<FitGroups> fit_member_groups(const FitInput& input, const std::atomic<bool>& stop);

FrameResult<FitGroups> run_frame_fit(const models::frame_fit::Request& request, const std::atomic<bool>& stop);

}  // namespace brennholt::frames
