/*
 * Compares each pair of pieces once and proposes one rectangle for those that lie on a common line
 * and touch. A pair must pass three tests in turn: direction, gap between the nearest ends, and
 * sideways offset from the first piece. Proposals are independent of each other: pieces are not
 * altered or used up, so one piece can appear in several, and three in a row are not joined in one
 * go.
 */
#include "frames/frame_merge.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxPieces = 500;
constexpr std::size_t kMaxProposals = 10'000;
constexpr double kParallel = 0.001;   // cross product of the unit directions
constexpr double kTouching = 0.6;     // mm between the nearest ends
constexpr double kOnLine = 0.05;      // mm beside piece i's axis line
constexpr double kMaxWidth = 100'000;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

// Divides by the length, so it needs a piece with distinct ends; valid_request ensures that.
Point unit(const AxisSegment& s) {
  const double length = frame_distance(s.a, s.b);
  return {(s.b.x - s.a.x) / length, (s.b.y - s.a.y) / length};
}

bool valid_request(const models::frame_merge::Request& r) {
  return r.pieces.size() <= kMaxPieces && std::isfinite(r.width) && r.width > 0 && r.width <= kMaxWidth &&
         std::ranges::all_of(r.pieces, [](const AxisSegment& s) {
           return valid_frame_point(s.a) && valid_frame_point(s.b) && frame_distance(s.a, s.b) > 1e-9;
         });
}

}  // namespace

std::array<Point, 4> sort_merge_ends(std::array<Point, 4> ends, const Point& u) {
  std::ranges::stable_sort(ends, {}, [&u](const Point& p) { return p.x * u.x + p.y * u.y; });
  return ends;
}

FrameResult<std::vector<MergeProposal>> run_frame_merge(const models::frame_merge::Request& request,
                                                        const std::atomic<bool>& stop) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  if (stopped()) return fault(kStoppedText);
  if (!valid_request(request)) return fault("Invalid frame merge input");
  const auto& pieces = request.pieces;
  const double w = request.width;
  std::vector<MergeProposal> proposals;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const AxisSegment& p = pieces[i];
    const Point u = unit(p);
    const Point n{-u.y, u.x};
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      if (stopped()) return fault(kStoppedText);
      const AxisSegment& q = pieces[j];
      const Point v = unit(q);
      // The absolute value also lets pieces drawn in opposite directions through. The limit
      // amounts to about 0.06 degrees.
      if (std::fabs(u.x * v.y - u.y * v.x) > kParallel) continue;
      // All four pairings are tried, since either end of one piece may meet either end of the
      // other.
      const double nearest = std::min({frame_distance(p.a, q.a), frame_distance(p.a, q.b), frame_distance(p.b, q.a),
                                       frame_distance(p.b, q.b)});
      if (nearest > kTouching) continue;
      const std::array<Point, 4> ends{p.a, p.b, q.a, q.b};
      // Near ends alone do not prove a common line: two parallel pieces side by side at 0.3 mm
      // pass the gap test but fail here.
      if (std::ranges::any_of(ends, [&](const Point& x) {
            return std::fabs((x.x - p.a.x) * n.x + (x.y - p.a.y) * n.y) > kOnLine;
          }))
        continue;
      const std::array<Point, 4> order = sort_merge_ends(ends, u);
      // The outermost ends span both pieces and a gap between them: pieces from 0 to 100 and from
      // 100.5 to 160 give one of length 160.
      const Point a = order.front();
      const Point b = order.back();
      const double length = frame_distance(a, b);
      // Half the width, square to the merged axis. For a width of 10 along (1, 0) it is (0, 5),
      // and the corners below go round from a - m to a + m.
      const Point m{-(b.y - a.y) / length * w / 2, (b.x - a.x) / length * w / 2};
      proposals.push_back({i, j, a, b, {{{a.x - m.x, a.y - m.y}, {b.x - m.x, b.y - m.y}, {b.x + m.x, b.y + m.y},
                                         {a.x + m.x, a.y + m.y}}}, length});
      if (proposals.size() > kMaxProposals) return fault("Frame merge proposal limit");
    }
  }
  if (stopped()) return fault(kStoppedText);
  return proposals;
}

}  // namespace brennholt::frames
