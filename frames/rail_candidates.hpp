#pragma once
// Where a rail may be screwed to a letter: for one rail query and one letter group, the
// candidate hole positions on the reference letter, each valid in every copy of the group:
// stroke crossings of the rail's axis, free stroke ends near it, the point nearest the axis
// of a stroke that only dips into the rail's band, and positions spaced along strokes that
// run with the rail (`points`), with denser optional positions along those (`extra`).

#include <functional>
#include <span>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"
#include "frames/letter_index.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {

using models::frame_rails::CandidateGroup;
using models::frame_rails::CandidateRequest;
using models::frame_rails::Line;
using models::frame_rails::Query;
using models::frame_rails::Row;

// A stretch of a stroke along the rail, at height axis + dz.
struct StrokeSpan {
  double x0 = 0;
  double x1 = 0;
  double dz = 0;
};

struct AxisCrossings {
  FlaggedPoints points;          // where the line crosses the axis, in edge order
  std::vector<StrokeSpan> spans;  // where it runs on the axis, merged
};

// Candidates a line gives in the band |y − axis| ≤ half of an axis: the valid crossings of the
// axis, then the valid point nearest the axis of each stretch that dips into the band without
// touching it (marked `offAxis`); and its spans along the axis and beside it.
struct BandCandidates {
  FlaggedPoints points;
  std::vector<StrokeSpan> spans;
};

// Whether a candidate position (in the coordinates of the lines) may carry a hole.
using CandidateTest = std::function<FrameResult<bool>(double x, double y)>;

// Appends one line's band candidates to `found`: its free ends lengthened to the boundary of
// `polygons` first. The rail candidates and the member candidates share it with their own
// tests.
FrameStatus collect_band_candidates(const Line& line, const Rings& polygons, double axis, double half,
                                    double tolerance, const CandidateTest& valid, BandCandidates& found,
                                    FrameWorkBudget& budget);

// Whether a position on the reference letter maps, by the bounds, into every copy's rail
// range, rail band and material with the hole's margin.
// `parts` holds the group's parts indexed, in the group's order.
FrameResult<bool> candidate_valid_in_group(double x, double y, const CandidateGroup& group,
                                           std::span<const LetterIndex> parts, const Query& query,
                                           const CandidateRequest& request, FrameWorkBudget& budget);

// The line with its free ends lengthened to the boundary of `polygons`.
FrameResult<Line> extend_stroke_ends(const Line& line, const models::Polylines& polygons, FrameWorkBudget& budget);

FrameResult<AxisCrossings> rail_axis_crossings(const Line& line, double axis, double tolerance,
                                               FrameWorkBudget& budget);

// Points closer than 0.05 to an earlier kept point merge into it, passing on their
// `terminal`, `anchor` and `freeEnd` flags set true.
FrameResult<FlaggedPoints> merge_close_candidates(const FlaggedPoints& points, FrameWorkBudget& budget);

// The rings of the group's parts indexed for the material tests, in the group's order.
std::vector<LetterIndex> index_group_parts(const CandidateGroup& group);

FrameResult<Row> generate_frame_candidates(const CandidateGroup& group, std::span<const LetterIndex> parts,
                                           const Query& query,
                                           const CandidateRequest& request, FrameWorkBudget& budget);

}  // namespace brennholt::frames
