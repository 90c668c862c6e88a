/*
 * Thins closed contours by splitting each at its farthest point until what remains lies close to
 * the chords. A request is checked contour by contour just before it is thinned, and one
 * evaluation counter runs across all its letters, so the work limit holds for the request as a
 * whole. The cancel flag is polled between ranges and within long ones, and a stop or limit
 * discards the entire answer.
 */
#include "frames/frame_analysis.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxLetters = 10'000;
constexpr std::uint64_t kMaxPoints = 2'000'000;
// Kept squared, so distances are compared without a square root.
constexpr double kTolerance2 = 0.04;        // (0.2 mm)²
constexpr std::uint64_t kStopPoll = 4'096;  // evaluations between polls of the cancel flag

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

class Simplifier {
 public:
  Simplifier(const std::atomic<bool>& stop, std::uint64_t& evaluations) : stop_(stop), evaluations_(evaluations) {}

  // Needs at least one point, which run_frame_analysis ensures. The first point is appended again,
  // so the first chord has zero length and the split falls at the point farthest from the start:
  // for a square, the opposite corner, after which both remaining corners are kept.
  FrameResult<Ring> simplify(Ring points) {
    const std::size_t n = points.size();
    points.push_back(points.front());
    std::vector<std::uint8_t> keep(n + 1, 0);
    keep[0] = keep[n] = 1;
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, n}};
    while (!ranges.empty()) {
      const auto [lo, hi] = ranges.back();
      ranges.pop_back();
      if (stopped()) return fault(kStoppedText);
      if (hi - lo < 2) continue;
      auto farthest = farthest_point(points, lo, hi);
      if (!farthest) return std::unexpected(farthest.error());
      // 0 can stand for none because the search starts at lo + 1, so index 0 is never a candidate.
      if (*farthest == 0) continue;
      keep[*farthest] = 1;
      ranges.emplace_back(*farthest, hi);
      ranges.emplace_back(lo, *farthest);
    }
    return collect_kept_points(points, keep);
  }

 private:
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  // The first point of the range farthest from its chord beyond 0.2 mm, or 0 when none is.
  FrameResult<std::size_t> farthest_point(const Ring& p, std::size_t lo, std::size_t hi) {
    const Point a = p[lo];
    const double gx = p[hi].x - a.x;
    const double gy = p[hi].y - a.y;
    const double g2 = gx * gx + gy * gy;
    std::size_t best = 0;
    double threshold = kTolerance2;
    for (std::size_t k = lo + 1; k < hi; ++k) {
      // Counts through the reference shared by all contours; a local counter would lift the limit
      // for each contour anew.
      ++evaluations_;
      if (evaluations_ % kStopPoll == 0 && stopped()) return fault(kStoppedText);
      if (evaluations_ > kAnalysisWorkLimit) return fault("Frame analysis work limit");
      const double dx = p[k].x - a.x;
      const double dy = p[k].y - a.y;
      // Clamping measures to the chord as a segment, not an endless line; a chord of zero length
      // measures to its start.
      const double t = g2 == 0 ? 0 : std::clamp((dx * gx + dy * gy) / g2, 0.0, 1.0);
      const double ex = dx - t * gx;
      const double ey = dy - t * gy;
      const double d2 = ex * ex + ey * ey;
      // Strictly greater, so the first of equally distant points wins and the result does not
      // depend on rounds.
      if (d2 > threshold) {
        best = k;
        threshold = d2;
      }
    }
    return best;
  }

  const std::atomic<bool>& stop_;
  std::uint64_t& evaluations_;
};

}  // namespace

Ring collect_kept_points(const Ring& closed, const std::vector<std::uint8_t>& keep) {
  Ring kept;
  // Stops before the closing point, which is marked as kept but would repeat the first.
  for (std::size_t i = 0; i + 1 < closed.size(); ++i)
    if (keep[i]) kept.push_back(closed[i]);
  return kept;
}

FrameResult<std::vector<Rings>> run_frame_analysis(const models::frame_analysis::Request& request,
                                                   const std::atomic<bool>& stop) {
  const auto stopped = [&stop] { return stop.load(std::memory_order_relaxed); };
  if (stopped()) return fault(kStoppedText);
  if (request.parts.size() > kMaxLetters) return fault("Frame analysis part limit");
  std::uint64_t evaluations = 0;
  std::uint64_t points = 0;
  Simplifier simplifier(stop, evaluations);
  std::vector<Rings> answer;
  answer.reserve(request.parts.size());
  for (const Rings& letter : request.parts) {
    if (stopped()) return fault(kStoppedText);
    Rings& simplified = answer.emplace_back();
    for (const Ring& contour : letter) {
      // Size is checked before any coordinate is read, and an empty contour is refused because
      // simplify reads its first point.
      if (contour.empty() || points + contour.size() > kMaxPoints)
        return fault("Frame analysis point limit/empty contour");
      points += contour.size();
      if (!std::ranges::all_of(contour, [](const Point& p) { return valid_frame_point(p); }))
        return fault("Invalid frame analysis coordinate");
      auto kept = simplifier.simplify(contour);
      if (!kept) return std::unexpected(kept.error());
      simplified.push_back(std::move(*kept));
    }
  }
  if (stopped()) return fault(kStoppedText);
  return answer;
}

}  // namespace brennholt::frames
