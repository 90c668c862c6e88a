/*
 * Walks along a member's axis in even stations and, at a station, tries side shifts outwards from
 * the axis until a point keeps enough distance from both the member's outline and the letter's.
 * run_frame_drilling checks the entire request before any search, then builds one LetterIndex per
 * item and passes it to segment_drill_positions for that item's segments. One work budget runs
 * through both functions and the clearance lookups, and a failed step abandons the whole answer
 * instead of returning part of it.
 */
#include "frames/frame_drilling.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxItems = 10'000;
constexpr std::size_t kMaxSegments = 5'000;
constexpr std::uint64_t kMaxRingPoints = 200'000;
constexpr double kStationSpacing = 2;  // mm between stations, about
// Members longer than 4,000 mm reach this cap, so their stations move further apart instead of
// growing in number.
constexpr double kMaxStations = 2'000;
// A hole shifted by no more than this is still reported as lying on the axis.
constexpr double kOffAxis = 0.01;

bool valid_ring(const Ring& ring) {
  return ring.size() >= 3 && std::ranges::all_of(ring, [](const Point& p) { return valid_frame_point(p); });
}

// The ends must be more than 1e-9 apart because the search divides by the axis length to get its
// sideways direction.
bool valid_segment(const MemberSegment& s) {
  return valid_frame_point(s.a) && valid_frame_point(s.b) &&
         std::ranges::all_of(s.poly, [](const Point& p) { return valid_frame_point(p); }) &&
         frame_distance(s.a, s.b) > 1e-9;
}

}  // namespace

FrameResult<std::vector<DrillPosition>> segment_drill_positions(const MemberSegment& segment, const LetterIndex& letter,
                                                                const DrillSettings& settings, bool first_only,
                                                                FrameWorkBudget& budget) {
  const double r = settings.diameter_mm / 2;
  const double margin = std::max(r + 0.1, settings.frame_edge_mm);  // from the member's outline
  // With a 20 mm profile, a 5 mm hole and a frame edge of 3, the margin is max(2.6, 3) = 3 and the
  // reach 7. A negative reach means the hole cannot fit even on the axis, which gives an empty
  // list and no error.
  const double reach = settings.profile_mm / 2 - margin;           // sideways from the axis
  const double vx = segment.b.x - segment.a.x;
  const double vy = segment.b.y - segment.a.y;
  const double length = frame_length(vx, vy);
  // An axis of 7 mm gives ceil(3.5) = 4 intervals, so 5 stations 1.75 mm apart with both ends
  // included. Even a very short member gets 3 stations.
  const auto stations = static_cast<std::size_t>(std::clamp(std::ceil(length / kStationSpacing), 2.0, kMaxStations));
  std::vector<DrillPosition> positions;
  if (reach < 0) return positions;
  const double clearance = r + settings.edge_mm + 0.1;  // inside the letter
  const double nx = -vy / length;
  const double ny = vx / length;

  std::vector<double> offsets{0};
  // Shifts are listed by growing size, because the search below takes the first that fits. A reach
  // of 2.5 gives 0, 1, −1, 2, −2 and then, from the step after the loop, 2.5 and −2.5.
  for (double t = 1; reach > t; ++t) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    offsets.push_back(t);
    offsets.push_back(-t);
  }
  if (reach > 0) {
    offsets.push_back(reach);
    offsets.push_back(-reach);
  }
  const Rings member{Ring(segment.poly.begin(), segment.poly.end())};
  for (std::size_t i = 0; i <= stations; ++i) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const double along = static_cast<double>(i) / static_cast<double>(stations);
    const Point base{segment.a.x + along * vx, segment.a.y + along * vy};
    for (double q : offsets) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      const Point p{base.x + q * nx, base.y + q * ny};
      auto in_member = ring_clearance(p, member, budget);
      if (!in_member) return std::unexpected(in_member.error());
      // At the full reach the distance to the long sides equals the margin, so without the small
      // tolerance rounding could reject that shift.
      if (*in_member < margin - 1e-6) continue;
      auto in_letter = letter.clearance(p, budget);
      if (!in_letter) return std::unexpected(in_letter.error());
      if (*in_letter < clearance) continue;
      positions.push_back({p.x, p.y, static_cast<double>(i) * length / static_cast<double>(stations),
                           std::fabs(q) > kOffAxis});
      break;
    }
    if (first_only && !positions.empty()) return positions;
  }
  return positions;
}

FrameResult<models::frame_drilling::Answer> run_frame_drilling(const models::frame_drilling::Request& request,
                                                               const std::atomic<bool>& stop) {
  FrameWorkBudget budget(stop);
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  if (request.items.size() > kMaxItems) return std::unexpected(std::string("Frame drilling item limit"));
  std::uint64_t segments = 0;
  std::uint64_t ring_points = 0;
  for (const auto& item : request.items) {
    // Both totals run over all items so far, and ring sizes are added before the coordinates are
    // walked, so an oversized request is refused early.
    segments += item.segments.size();
    for (const Ring& ring : item.polys) ring_points += ring.size();
    if (item.polys.empty() || segments > kMaxSegments || ring_points > kMaxRingPoints ||
        !std::ranges::all_of(item.polys, valid_ring) ||
        !valid_drilling_settings(item.diameter_mm, item.edge_mm, item.profile_mm, item.frame_edge_mm) ||
        !std::ranges::all_of(item.segments, valid_segment))
      return std::unexpected(std::string("Invalid frame drilling input"));
  }
  models::frame_drilling::Answer answer;
  for (const auto& item : request.items) {
    if (auto step = budget.tick(); !step) return std::unexpected(step.error());
    const DrillSettings settings{item.diameter_mm, item.edge_mm, item.profile_mm, item.frame_edge_mm};
    // The reference stays valid because the answer grows again only in the next round. Its lists
    // follow the order of the segments, with an empty one where no hole fits.
    auto& lists = answer.emplace_back();
    const LetterIndex letter(item.polys);
    for (const MemberSegment& segment : item.segments) {
      if (auto step = budget.tick(); !step) return std::unexpected(step.error());
      auto positions = segment_drill_positions(segment, letter, settings, false, budget);
      if (!positions) return std::unexpected(positions.error());
      lists.push_back(std::move(*positions));
    }
  }
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
