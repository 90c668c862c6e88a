/*
 * Judges each member segment by gates: the fraction of its outline hidden inside the letter
 * polygons, then whether it has a drill position, then, on request, its exact coverage. A segment
 * stopped at one gate keeps the defaults of the later fields. All segments draw on one work
 * budget, and any error ends the run without a partial answer.
 */
#include "frames/drilling_acceptance.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_boolean.hpp"
#include "frames/frame_drilling.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxSegments = 10'000;
constexpr std::uint64_t kMaxRingPoints = 200'000;
constexpr double kLeastMemberLength = 0.1;

// The ring points are summed before any is examined, so an oversized request is refused cheaply.
// An empty segment list passes and gives an empty answer.
bool valid_request(const models::frame_accept::Request& r) {
  if (r.segments.size() > kMaxSegments || r.polys.empty()) return false;
  std::uint64_t points = 0;
  for (const Ring& ring : r.polys) points += ring.size();
  if (points > kMaxRingPoints) return false;
  for (const Ring& ring : r.polys)
    if (ring.size() < 3 || !std::ranges::all_of(ring, [](const Point& p) { return valid_frame_point(p); }))
      return false;
  // NaN would slip through both range comparisons, hence the finiteness test.
  if (!valid_drilling_settings(r.diameter_mm, r.edge_mm, r.profile_mm, r.frame_edge_mm) ||
      !std::isfinite(r.minimum_hidden) || r.minimum_hidden < 0 || r.minimum_hidden > 1)
    return false;
  return std::ranges::all_of(r.segments, [](const MemberSegment& s) {
    return valid_frame_point(s.a) && valid_frame_point(s.b) && frame_distance(s.a, s.b) > kLeastMemberLength &&
           std::ranges::all_of(s.poly, [](const Point& p) { return valid_frame_point(p); });
  });
}

}  // namespace

FrameResult<std::vector<models::frame_accept::DrillAcceptance>> run_frame_accept(
    const models::frame_accept::Request& request, const std::atomic<bool>& stop) {
  FrameWorkBudget budget(stop);
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  if (!valid_request(request)) return std::unexpected(std::string("Invalid frame acceptance input"));
  const DrillSettings settings{request.diameter_mm, request.edge_mm, request.profile_mm, request.frame_edge_mm};
  std::vector<models::frame_accept::DrillAcceptance> answer;
  const LetterIndex letter(request.polys);
  for (const MemberSegment& segment : request.segments) {
    auto hidden = quad_inside_fraction(segment.poly, request.polys, budget);
    if (!hidden) return std::unexpected(hidden.error());
    // Added before the gates, so answer i belongs to segment i even when it is rejected.
    auto& accepted = answer.emplace_back();
    accepted.hidden_fraction = hidden->fraction;
    // With a minimum of 0.8, a fraction of 0.8 goes on and 0.79 stops here.
    if (hidden->fraction < request.minimum_hidden) continue;
    auto first = segment_drill_positions(segment, letter, settings, true, budget);
    if (!first) return std::unexpected(first.error());
    accepted.drillable = !first->empty();
    if (accepted.drillable && request.exact_coverage) {
      auto covered = frame_coverage_boolean(Ring(segment.poly.begin(), segment.poly.end()), request.polys, budget);
      if (!covered) return std::unexpected(covered.error());
      accepted.covered_fraction = *covered;
    }
  }
  // Lets a budget error after the last segment still replace the finished answer.
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
