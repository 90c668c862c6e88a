#pragma once
// The placement features of letters: per item, the corners of its fitted paths, the bends of
// its curved strokes and the junctions between its paths (the features mode); and per letter
// of a frame, the corners and junctions that lie in the letter and on a frame bar, as ready
// hole candidates (the members mode).

#include <vector>

#include "frames/frame_work_budget.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {

using models::frame_rails::FeatureResult;

FrameResult<std::vector<FeatureResult>> plan_placement_features(const models::frame_rails::RawRequest& request,
                                                                FrameWorkBudget& budget);

struct FeatureHoleSettings {
  double diameter = 0;
  double edge = 0;
  double frame_edge = 0;
};

// Junction features in node order, then corner features; each with `terminal`, `anchor` and
// `junction` or `corner` set.
FrameResult<FlaggedPoints> collect_placement_features(const std::vector<models::frame_rails::Line>& lines,
                                                      const models::Polylines& polys, const models::Polylines& bars,
                                                      const FeatureHoleSettings& settings, FrameWorkBudget& budget);

}  // namespace brennholt::frames
