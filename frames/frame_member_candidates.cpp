/*
 * Checks a members request completely, then walks its items and gathers their candidate rows under
 * running totals. The checks pass one input point count by reference through the shape, the bars
 * and each item in turn, so its cap applies to the request as a whole. After that, each item
 * yields one row per connection, one overhang row and, on request, its features, in the order the
 * request gives them. A second total limits the output across all items. The first failure ends
 * the run with its error text, and the entries gathered so far are dropped.
 */
#include "frames/frame_member_candidates.hpp"

#include <cmath>
#include <string>

#include "frames/frame_shapes.hpp"
#include "frames/member_candidates.hpp"
#include "frames/placement_features.hpp"

namespace brennholt::frames {
namespace {

namespace rails = models::frame_rails;
using rails::Line;

constexpr std::size_t kMaxItems = 10'000;
constexpr std::size_t kMaxRings = 10'000;
constexpr std::size_t kMaxLines = 10'000;
constexpr std::size_t kMaxConnections = 102;
constexpr std::size_t kMaxOverhangs = 500;
constexpr std::size_t kMaxPins = 2'001;
// One allowance shared by the rings, lines, segments and pins of a request; it is not granted anew
// to each item.
constexpr std::uint64_t kMaxInputPoints = 500'000;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

bool in_range(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool valid_request(const MembersRequest& r) {
  // Equal rows are refused as well as reversed ones. Both edge distances and the minimum may be 0,
  // whereas diameter, profile and step have a floor above 0.
  return r.items.size() <= kMaxItems && valid_frame_coordinate(r.rows[0]) && valid_frame_coordinate(r.rows[1]) &&
         r.rows[0] < r.rows[1] && in_range(r.diameter, 0.5, 100) && in_range(r.edge, 0, 1000) &&
         in_range(r.profile, 1, 200) && in_range(r.frame_edge, 0, 1000) && in_range(r.step, 5, 3000) &&
         in_range(r.minimum, 0, 1000);
}

FrameStatus check_lines(const std::vector<Line>& lines, std::uint64_t& count) {
  for (const Line& line : lines) {
    // A line needs points of its own even when it has segments, but may come without segments.
    // Both kinds of point go into the same count.
    if (!count_valid_points(line.points, count, kMaxInputPoints) || line.points.empty())
      return fault("Invalid member candidate line");
    for (const auto& segment : line.segments) {
      const bool kind_ok = segment.kind == "L" || segment.kind == "C" || segment.kind == "Q";
      if (!count_valid_points(segment.p, count, kMaxInputPoints) || segment.p.size() < 2 || segment.p.size() > 4 ||
          !kind_ok)
        return fault("Invalid member candidate segment");
    }
  }
  return {};
}

// A pin as the drilling command gives it: a valid point, its position along the axis after
// the previous pin's and within the member, its off-axis flag, and nothing else.
bool valid_pin(const FlaggedPoint& pin, double length, double& previous) {
  if (!valid_frame_point(pin.x, pin.y) || !pin.keys.is_object()) return false;
  const auto position = pin.keys.find("axisPositionMm");
  const auto off_axis = pin.keys.find("offAxis");
  // With both keys found, a size of exactly 2 rules out any further key.
  if (position == pin.keys.end() || !position->is_number() || off_axis == pin.keys.end() || !off_axis->is_boolean() ||
      pin.keys.size() != 2)
    return false;
  const double at = position->get<double>();
  // Two pins at the same position fail, since `at` must exceed `previous`. The slack at the far
  // end grows with the member but never falls below 1e-7: at a length of 2000 it is 0.0002, so a
  // pin at 2000.0001 passes and one at 2000.001 does not.
  if (!std::isfinite(at) || at < 0 || !(at > previous) || at > length + 1e-7 * std::max(length, 1.0)) return false;
  previous = at;
  return true;
}

FrameStatus check_member(const Member& member, std::uint64_t& count) {
  if (auto checked = check_member_polygons({member.poly}, count); !checked) return checked;
  // Pins are added here because valid_pin does not touch the count; the total is compared before
  // the loop over them starts.
  count += member.pins.size();
  if (count > kMaxInputPoints || !valid_frame_point(member.a) || !valid_frame_point(member.b) ||
      member.pins.size() > kMaxPins)
    return fault("Invalid member candidate pins");
  const double length = frame_distance(member.a, member.b);
  // Starts below the lowest allowed position, so that a first pin at exactly 0 passes the strict
  // comparison in valid_pin.
  double previous = -1;
  for (const FlaggedPoint& pin : member.pins)
    if (!valid_pin(pin, length, previous)) return fault("Invalid member candidate pin");
  return {};
}

FrameStatus check_item(const MemberItem& item, std::uint64_t& count) {
  if (auto checked = check_member_polygons(item.polys, count); !checked) return checked;
  if (item.lines.size() > kMaxLines || item.connections.size() > kMaxConnections ||
      item.overhangs.size() > kMaxOverhangs)
    return fault("Invalid member candidate item");
  if (auto checked = check_lines(item.lines, count); !checked) return checked;
  // Overhang supports obey the same rules as connections, hence one loop over pointers to both
  // lists, without copying either.
  for (const auto* members : {&item.connections, &item.overhangs})
    for (const Member& member : *members)
      if (auto checked = check_member(member, count); !checked) return checked;
  return {};
}

// The plain settings and the item limit come first, before any list is walked. Shape and bars each
// need at least one ring, but an empty item list passes and leads to an empty answer.
FrameStatus check_request(const MembersRequest& request) {
  if (!valid_request(request)) return fault("Invalid member candidate request");
  std::uint64_t count = 0;
  if (auto checked = check_member_polygons(request.shape, count); !checked) return checked;
  if (auto checked = check_member_polygons(request.bars, count); !checked) return checked;
  for (const MemberItem& item : request.items)
    if (auto checked = check_item(item, count); !checked) return checked;
  return {};
}

}  // namespace

FrameStatus check_member_polygons(const models::Polylines& rings, std::uint64_t& input_count) {
  if (rings.empty() || rings.size() > kMaxRings) return fault("Invalid member polygons");
  for (const Ring& ring : rings)
    if (!count_valid_points(ring, input_count, kMaxInputPoints) || ring.size() < 3)
      return fault("Invalid member polygons");
  return {};
}

FrameResult<std::vector<rails::MemberCandidates>> run_member_candidates(const MembersRequest& request,
                                                                       FrameWorkBudget& budget) {
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  if (auto checked = check_request(request); !checked) return std::unexpected(checked.error());

  const FeatureHoleSettings holes{request.diameter, request.edge, request.frame_edge};
  std::vector<rails::MemberCandidates> answer;
  std::uint64_t output = 0;
  // Adds first and compares afterwards, so a total of exactly the limit is still accepted. The
  // total lives outside the item loop and is never reset.
  const auto count_output = [&output](std::uint64_t added) -> FrameStatus {
    output += added;
    if (output > kMaxMemberCandidates) return fault(kMemberOutputLimitText);
    return {};
  };
  for (const MemberItem& item : request.items) {
    // The reference stays valid for the whole pass, because `answer` grows only here, at the top
    // of the loop.
    rails::MemberCandidates& entry = answer.emplace_back();
    for (const Member& connection : item.connections) {
      auto row = collect_member_candidates(item, connection, request, budget);
      if (!row) return std::unexpected(row.error());
      // Counting row by row ends the run at the connection that crosses the limit, before the
      // remaining ones are worked out.
      if (auto counted = count_output(row->points.size() + row->extra.size()); !counted)
        return std::unexpected(counted.error());
      entry.connections.push_back(std::move(*row));
    }
    auto overhangs = finish_member_candidates(item, request, budget);
    if (!overhangs) return std::unexpected(overhangs.error());
    entry.overhangs = std::move(*overhangs);
    // Stays 0 when no features were asked for, so the count below serves both cases.
    std::size_t features = 0;
    if (request.features) {
      auto found = collect_placement_features(item.lines, item.polys, request.bars, holes, budget);
      if (!found) return std::unexpected(found.error());
      features = found->size();
      entry.features = std::move(*found);
    }
    if (auto counted = count_output(entry.overhangs.points.size() + entry.overhangs.extra.size() + features); !counted)
      return std::unexpected(counted.error());
  }
  // Lets the budget refuse once more before the finished answer is handed out, also when there
  // were no items.
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
