/*
 * Slides a strip of the member's width sideways from its axis and keeps the placements that lie
 * almost wholly inside the letter. fit_member_groups checks the input, builds one LetterIndex and
 * calls fit_group once for the given axis, and before that once for an upright axis if one is
 * wanted. Drilling and exact coverage are worked out just for strips that pass the inside test, on
 * the same budget. Any failure drops all groups, while a group without a fitting strip is a valid,
 * empty result.
 */
#include "frames/frame_fit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_boolean.hpp"
#include "frames/frame_drilling.hpp"

namespace brennholt::frames {
namespace {

constexpr std::uint64_t kMaxRegionPoints = 200'000;
constexpr double kMaxWidth = 1'000;
constexpr double kMaxSetting = 100'000;
constexpr double kShortestAxis = 0.1;
constexpr double kLeastInside = 0.975;
constexpr double kOffsetStep = 2;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

bool in_range(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// Offsets 0, +2, −2, +4, −4, … up to the width.
std::vector<double> side_offsets(double width) {
  std::vector<double> offsets{0};
  for (double k = kOffsetStep; k <= width; k += kOffsetStep) {
    offsets.push_back(k);
    offsets.push_back(-k);
  }
  return offsets;
}

// The direction from a to b turned by a quarter, (x, y) to (−y, x), at length 1. The points must
// differ, or the division by their distance fails.
Point unit_normal(const Point& a, const Point& b) {
  const double length = frame_distance(a, b);
  return {-(b.y - a.y) / length, (b.x - a.x) / length};
}

FrameResult<std::vector<FitProposal>> fit_group(const FitInput& input, const LetterIndex& letter, const Point& a,
                                                const Point& b, bool verticalized, FrameWorkBudget& budget) {
  std::vector<FitProposal> group;
  const double w = input.width;
  const Point n = unit_normal(a, b);
  for (double s : side_offsets(w)) {
    if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
    const Point a2{a.x + n.x * s, a.y + n.y * s};
    const Point b2{b.x + n.x * s, b.y + n.y * s};
    const Point m = unit_normal(a2, b2);
    const Point h{m.x * w / 2, m.y * w / 2};
    // The corners run round the strip: along one long side from a2 to b2, then back along the
    // other. Half the width goes to either side of the shifted axis.
    const Quad poly{{{a2.x - h.x, a2.y - h.y}, {b2.x - h.x, b2.y - h.y}, {b2.x + h.x, b2.y + h.y}, {a2.x + h.x, a2.y + h.y}}};
    auto inside = quad_inside_fraction(poly, *input.polys, budget);
    if (!inside) return std::unexpected(inside.error());
    if (inside->fraction < kLeastInside) continue;
    // The cost adds the shift as a share of the width to the percentage left outside. For width
    // 10, shift 4 and fraction 0.98 it is 0.4 + 2 = 2.4, so one percent outside weighs as much as
    // a shift by the full width.
    FitProposal proposal{a2, b2, poly, frame_distance(a2, b2), verticalized, inside->fraction,
                         std::fabs(s) / w + (1 - inside->fraction) * 100, std::nullopt, std::nullopt};
    if (input.drilling) {
      const DrillSettings settings{input.drilling->diameter_mm, input.drilling->edge_mm, w,
                                   input.drilling->frame_edge_mm};
      // The strip's width serves as the profile, and the search may end at its first position
      // since just the existence of one matters here.
      auto positions = segment_drill_positions({a2, b2, poly}, letter, settings, true, budget);
      if (!positions) return std::unexpected(positions.error());
      proposal.drillable = !positions->empty();
    }
    if (input.exact_polys) {
      auto covered = frame_coverage_boolean(Ring(poly.begin(), poly.end()), *input.exact_polys, budget);
      if (!covered) return std::unexpected(covered.error());
      proposal.covered_fraction = *covered;
    }
    group.push_back(std::move(proposal));
  }
  return group;
}

}  // namespace

bool valid_fit_region(const Rings& polys) {
  std::uint64_t count = 0;
  // The count is shared by all rings, so the point limit holds for their sum and not for one ring.
  return !polys.empty() && std::ranges::all_of(polys, [&](const Ring& ring) {
    return ring.size() >= 3 && count_valid_points(ring, count, kMaxRegionPoints);
  });
}

bool valid_fit_drilling(const models::Drilling& d) {
  // The two edge distances may be 0, but the diameter must be greater.
  return in_range(d.diameter_mm, 0, kMaxSetting) && d.diameter_mm > 0 && in_range(d.edge_mm, 0, kMaxSetting) &&
         in_range(d.frame_edge_mm, 0, kMaxSetting);
}

FrameResult<FitGroups> fit_member_groups(const FitInput& input, const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
  FrameWorkBudget budget(stop, 1);
  // The exact outline is optional and is prepared before the other checks, so its error comes
  // first when several inputs are bad. The region in polys is not optional: it is dereferenced
  // without a null test.
  if (input.exact_polys)
    if (auto checked = prepare_boolean_input(*input.exact_polys, budget); !checked) return std::unexpected(checked.error());
  if (!valid_frame_point(input.a) || !valid_frame_point(input.b) || !in_range(input.width, 0, kMaxWidth) ||
      !(input.width > 0) || !valid_frame_coordinate(input.x) || !valid_fit_region(*input.polys))
    return fault("Invalid frame fitting input");
  if (input.drilling && !valid_fit_drilling(*input.drilling)) return fault("Invalid frame fitting drilling settings");
  FitGroups groups;
  // Too short an axis is no error: it yields no groups at all, and it also keeps the normals in
  // fit_group from dividing by zero.
  if (frame_distance(input.a, input.b) < kShortestAxis) return groups;
  const LetterIndex letter(*input.polys);
  if (input.vertical) {
    // The upright axis keeps just the height difference of the ends, so a level member would
    // shrink to a point. Ends (0, 0) and (50, 0.05) are refused here although they are 50 apart.
    if (std::fabs(input.b.y - input.a.y) <= kShortestAxis) return fault("Invalid vertical frame axis");
    auto group = fit_group(input, letter, {input.x, input.a.y}, {input.x, input.b.y}, true, budget);
    if (!group) return std::unexpected(group.error());
    groups.push_back(std::move(*group));
  }
  auto group = fit_group(input, letter, input.a, input.b, false, budget);
  if (!group) return std::unexpected(group.error());
  groups.push_back(std::move(*group));
  if (auto step = frame_work_tick(budget); !step) return std::unexpected(step.error());
  return groups;
}

FrameResult<FitGroups> run_frame_fit(const models::frame_fit::Request& request, const std::atomic<bool>& stop) {
  // The input borrows pointers into the request, which outlives this call; absent optional parts
  // become null.
  return fit_member_groups({request.a, request.b, request.width, request.vertical, request.x, &request.polys,
                            request.exact_polys ? &*request.exact_polys : nullptr,
                            request.drilling ? &*request.drilling : nullptr},
                           stop);
}

}  // namespace brennholt::frames
