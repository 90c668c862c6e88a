#pragma once
// Where a letter can be screwed to the frame's members other than the rails. For one
// connection (a side post or a brace): stroke crossings of the member, free stroke ends
// near it, positions spaced along strokes that run with it, its own drilling positions
// (pins) and, on a structural brace, a support point midway between the rails. For the
// letter's overhang supports: their admissible pins. Every position keeps the hole in the
// letter and in the frame with the request's margins.

#include <cstddef>
#include <span>

#include "frames/frame_work_budget.hpp"
#include "frames/rail_points.hpp"
#include "records/frame_records.hpp"

namespace brennholt::frames {

using models::frame_rails::Member;
using models::frame_rails::MemberItem;
using models::frame_rails::MembersRequest;
using models::frame_rails::Row;

inline constexpr std::size_t kMaxMemberCandidates = 200'000;
inline constexpr std::string_view kMemberOutputLimitText = "Member candidate output limit";

// A number of positions to make, `count`, when `held` are held already: refused when it, or
// the positions with a margin of two, would pass the limit.
FrameResult<std::size_t> limited_candidate_count(double count, std::size_t held);

// A copy of the pin whose `axisPositionMm` is nearest `position` (the earlier on ties).
FrameResult<FlaggedPoint> nearest_pin(std::span<const FlaggedPoint> pins, double position, FrameWorkBudget& budget);

// The pins of one connection as candidates: per run of closely spaced pins, picks at the
// drilling step that keep their distance from `existing`, and all the run's pins as extra.
FrameResult<Row> collect_pin_material(const Member& member, const MembersRequest& request,
                                      const FlaggedPoints& existing, FrameWorkBudget& budget);

FrameResult<Row> collect_member_candidates(const MemberItem& item, const Member& member,
                                           const MembersRequest& request, FrameWorkBudget& budget);

// The one row of all the item's overhang supports.
FrameResult<Row> finish_member_candidates(const MemberItem& item, const MembersRequest& request,
                                          FrameWorkBudget& budget);

}  // namespace brennholt::frames
