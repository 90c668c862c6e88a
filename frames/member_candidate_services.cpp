/*
 * Moves points, strokes and rings between page coordinates and a member's own, and tests whether a
 * hole has room at a position. The band search runs in member coordinates, while clearance is
 * measured on the page against the letter and the frame's outline; member_point_valid joins the
 * two by carrying its (t, s) back to the page. An error of the work budget is passed on unchanged,
 * so a caller must tell it apart from a plain "no room".
 */
#include "frames/member_candidate_services.hpp"

#include <utility>

#include "frames/ring_clearance.hpp"
#include "frames/rail_points.hpp"

namespace brennholt::frames {
namespace {

constexpr double kShortestMember = 1e-9;

Ring ring_to_member_frame(const Ring& ring, const MemberFrame& frame) {
  Ring moved;
  moved.reserve(ring.size());
  for (const Point& p : ring) moved.push_back(to_member_frame(p, frame));
  return moved;
}

// Takes the points by value, so the caller's list keeps its flags unless it was moved in.
FlaggedPoints marked(FlaggedPoints points, std::string_view flag) {
  for (FlaggedPoint& point : points) {
    set_flag(point, kTerminal, false);
    set_flag(point, flag, true);
  }
  return points;
}

}  // namespace

std::optional<MemberFrame> member_frame(const Point& a, const Point& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = frame_length(dx, dy);
  if (length == 0 || length < kShortestMember) return std::nullopt;
  return MemberFrame{a, dx / length, dy / length, length};
}

// The direction has unit length, so this is a shift and a rotation: distances stay as on the page,
// and margins hold in both systems. With a = (10, 0) and direction (0, 1), the point (8, 5) gives
// t = 5 and s = 2, and from_member_frame(5, 2) gives (8, 5) back.
Point to_member_frame(const Point& p, const MemberFrame& frame) {
  const double dx = p.x - frame.a.x;
  const double dy = p.y - frame.a.y;
  return {frame.cos * dx + frame.sin * dy, frame.cos * dy - frame.sin * dx};
}

Point from_member_frame(double t, double s, const MemberFrame& frame) {
  return {frame.a.x + t * frame.cos - s * frame.sin, frame.a.y + t * frame.sin + s * frame.cos};
}

std::vector<Line> lines_to_member_frame(const std::vector<Line>& lines, const MemberFrame& frame) {
  std::vector<Line> moved;
  moved.reserve(lines.size());
  for (const Line& line : lines) {
    Line& copy = moved.emplace_back();
    copy.points = ring_to_member_frame(line.points, frame);
    copy.segments.reserve(line.segments.size());
    for (const auto& segment : line.segments)
      copy.segments.push_back({segment.kind, ring_to_member_frame(segment.p, frame)});
    copy.start_end = line.start_end;
    copy.end_end = line.end_end;
    copy.looped = line.looped;
  }
  return moved;
}

Rings rings_to_member_frame(const Rings& rings, const MemberFrame& frame) {
  Rings moved;
  moved.reserve(rings.size());
  for (const Ring& ring : rings) moved.push_back(ring_to_member_frame(ring, frame));
  return moved;
}

FrameResult<bool> hole_fits(const Point& page, const HoleRoom& room, FrameWorkBudget& budget) {
  auto in_letter = ring_clearance(page, *room.letter, budget);
  if (!in_letter) return std::unexpected(in_letter.error());
  // Written as a negated >= so that a NaN clearance is refused as well.
  if (!(*in_letter >= room.letter_margin)) return false;
  auto in_frame = ring_clearance(page, *room.shape, budget);
  if (!in_frame) return std::unexpected(in_frame.error());
  return *in_frame >= room.frame_margin;
}

FrameResult<bool> member_point_valid(double t, double s, const MemberValidity& validity, FrameWorkBudget& budget) {
  // A position beyond either end of the member is refused before any work step is taken. The
  // offset s has no limit here; callers keep it within the band.
  if (!(t >= 0 && t <= validity.frame.length)) return false;
  return hole_fits(from_member_frame(t, s, validity.frame), validity.room, budget);
}

FrameResult<BandCandidates> member_band_candidates(const std::vector<Line>& lines, const Rings& letter, double axis,
                                                   double half, double tolerance, const MemberValidity& validity,
                                                   FrameWorkBudget& budget) {
  BandCandidates found;
  if (half < 0) return found;
  // The lines and `letter` are in member coordinates, but the letter and shape inside `validity`
  // must be in page coordinates, since the test converts each position before measuring.
  const CandidateTest valid = [&](double t, double s) { return member_point_valid(t, s, validity, budget); };
  for (const Line& line : lines)
    if (auto done = collect_band_candidates(line, letter, axis, half, tolerance, valid, found, budget); !done)
      return std::unexpected(done.error());
  return found;
}

void mark_off_axis(FlaggedPoint& point) { set_flag(point, kOffAxis, true); }

FlaggedPoints mark_material_overlap(FlaggedPoints points) { return marked(std::move(points), "materialOverlap"); }

FlaggedPoints mark_overhang(FlaggedPoints points) { return marked(std::move(points), "overhang"); }

}  // namespace brennholt::frames
