#pragma once
// A frame member's own coordinates and what the member candidates do in them: x (t) runs
// along the member from its start, y (s) across it, positive on the left, and the axis is
// y = 0. Letter strokes are moved into them, searched along the member's band like a rail's,
// and positions are tested for a hole in the letter's material and in the frame's outline.

#include <optional>
#include <vector>

#include "frames/frame_shapes.hpp"
#include "frames/frame_work_budget.hpp"
#include "frames/rail_candidates.hpp"

namespace brennholt::frames {

// The start a, the unit direction (cos, sin) towards the end, and the length.
struct MemberFrame {
  Point a;
  double cos = 1;
  double sin = 0;
  double length = 0;
};

// None for a member shorter than 1e-9 (both ends the same point, in effect).
std::optional<MemberFrame> member_frame(const Point& a, const Point& b);

Point to_member_frame(const Point& p, const MemberFrame& frame);
Point from_member_frame(double t, double s, const MemberFrame& frame);

// Every point and segment control point moved into member coordinates; kinds, flags and order stay.
std::vector<Line> lines_to_member_frame(const std::vector<Line>& lines, const MemberFrame& frame);
Rings rings_to_member_frame(const Rings& rings, const MemberFrame& frame);

// Room for a hole around a page point: `letter_margin` of letter material, then
// `frame_margin` inside the frame's outline (the second asked only when the first holds).
struct HoleRoom {
  const Rings* letter = nullptr;
  double letter_margin = 0;
  const Rings* shape = nullptr;
  double frame_margin = 0;
};

FrameResult<bool> hole_fits(const Point& page, const HoleRoom& room, FrameWorkBudget& budget);

// Where a hole may go on a member: along its length, with room around its page point.
struct MemberValidity {
  MemberFrame frame;
  HoleRoom room;
};

FrameResult<bool> member_point_valid(double t, double s, const MemberValidity& validity, FrameWorkBudget& budget);

// The band candidates of the lines (member coordinates) along the axis y = `axis`: the valid
// crossings and nearest-to-axis points, and the spans, line by line; empty when `half` < 0.
FrameResult<BandCandidates> member_band_candidates(const std::vector<Line>& lines, const Rings& letter, double axis,
                                                   double half, double tolerance, const MemberValidity& validity,
                                                   FrameWorkBudget& budget);

void mark_off_axis(FlaggedPoint& point);
// Copies with `terminal` false and `materialOverlap` true; other keys stay.
FlaggedPoints mark_material_overlap(FlaggedPoints points);
// Copies with `terminal` false and `overhang` true; other keys stay.
FlaggedPoints mark_overhang(FlaggedPoints points);

}  // namespace brennholt::frames
