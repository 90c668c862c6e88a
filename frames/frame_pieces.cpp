/*
 * Splits each path into straight chords by a greedy search over closely spaced points. A path is
 * first made dense; then, from each start point, the chord is stretched point by point until it
 * grows too long, strays from the path or leaves the letter, and the next chord starts where the
 * last good one ended. Chords are kept as index pairs until the last one has had its chance to
 * merge, since that step needs the path between the ends. One splitter serves all paths, so the
 * work budget and the dense point total are shared by the whole request.
 */
#include "frames/frame_pieces.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frames/frame_traces.hpp"
#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

constexpr std::size_t kMaxPaths = 10'000;
constexpr std::uint64_t kMaxPoints = 200'000;
constexpr std::size_t kMaxDense = 200'000;
constexpr double kMaxSetting = 100'000;
constexpr double kSampleSpacing = 5;       // mm between the inside samples of a chord
constexpr double kMergeSampleSpacing = 2;
constexpr double kShortestPiece = 0.1;

std::unexpected<std::string> fault(std::string_view text) { return std::unexpected(std::string(text)); }

bool in_range(double v) { return std::isfinite(v) && v > 0 && v <= kMaxSetting; }

// Derived once from width and step. For a width of 20 and a step of 500: dense 2, straight 2.4,
// longest 500.000001 and merge 5.
struct Settings {
  double dense;     // d: spacing of the dense points
  double straight;  // τ: how far the path may stray from a piece
  double longest;   // L
  double merge;     // μ: how far the path may stray from a merged last piece
};

struct Provisional {
  std::size_t first, last;  // dense indices
};

// Holds references to the request and the budget, so both must outlive it.
class PieceSplitter {
 public:
  PieceSplitter(const models::frame_pieces::Request& request, FrameWorkBudget& budget)
      : request_(request), budget_(budget),
        s_{std::min(request.step / 25, 2.0), std::min(std::max(0.12 * request.width, 0.5), 3.0), request.step + 1e-6,
           std::min(0.25 * request.width, 5.0)} {}

  FrameResult<std::vector<models::frame_pieces::Piece>> path(const Ring& points) {
    if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
    auto dense = densify(points);
    if (!dense) return std::unexpected(dense.error());
    std::vector<Provisional> pieces;
    // At least 1, because valid_points refuses paths with fewer than two points and densify adds
    // at least one point per segment.
    const std::size_t m = dense->size() - 1;
    for (std::size_t j = 0; j < m;) {
      if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
      // Guarantees progress: when even the first chord fails a test, the loop still moves on by
      // one dense point instead of staying at j.
      std::size_t e = j + 1;
      double running = 0;
      for (std::size_t k = j + 1; k <= m; ++k) {
        if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
        running += frame_distance((*dense)[k - 1], (*dense)[k]);
        // The limit applies to the length along the path, not to the chord, so a strongly curved
        // run ends earlier than its chord length suggests.
        if (k > j + 1 && running > s_.longest) break;
        // The points from j on are tested again for each k, because moving the far end shifts the
        // whole chord. This makes long runs costly, which is why the inner loops tick the budget
        // too.
        auto near = run_near_chord(*dense, j, k, j, k, s_.straight);
        if (!near) return std::unexpected(near.error());
        if (!*near) break;
        auto inside = chord_inside((*dense)[j], (*dense)[k], kSampleSpacing);
        if (!inside) return std::unexpected(inside.error());
        if (!*inside) break;
        // Only a chord that passed all tests becomes the new end. The first failure ends the
        // search, even if a farther point would fit again.
        e = k;
      }
      // A chord of 0.1 mm or less leaves no piece, but its points are still consumed.
      if (frame_distance((*dense)[j], (*dense)[e]) > kShortestPiece) pieces.push_back({j, e});
      j = e;
    }
    if (auto merged = merge_last(*dense, pieces); !merged) return std::unexpected(merged.error());
    std::vector<models::frame_pieces::Piece> answer;
    for (const Provisional& piece : pieces) {
      const Point a = (*dense)[piece.first], b = (*dense)[piece.last];
      answer.push_back({a, b, frame_distance(a, b)});
    }
    return answer;
  }

 private:
  FrameResult<Ring> densify(const Ring& points) {
    Ring dense{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
      const Point& p = points[i - 1];
      const Point& q = points[i];
      // Rounding up keeps the spacing at or below the setting: a segment of 5 at a spacing of 2
      // gets 3 steps of about 1.67. Repeated points still get one step.
      const double n = std::max(1.0, std::ceil(frame_distance(p, q) / s_.dense));
      // Written as a negation so that NaN fails too, and placed before the cast, which is
      // undefined for values that do not fit. The earlier paths count towards the same limit.
      if (!(n <= static_cast<double>(kMaxDense)) || dense_total_ + dense.size() + static_cast<std::size_t>(n) > kMaxDense)
        return fault("Frame piece dense limit");
      const auto count = static_cast<std::size_t>(n);
      for (std::size_t k = 1; k <= count; ++k) {
        if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
        const double t = static_cast<double>(k) / n;
        dense.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
      }
    }
    dense_total_ += dense.size();
    return dense;
  }

  // Whether every dense point from `first` to `last` lies within `tolerance` of the chord p[from]–p[to].
  FrameResult<bool> run_near_chord(const Ring& p, std::size_t first, std::size_t last, std::size_t from,
                                   std::size_t to, double tolerance) {
    const Point a = p[from], b = p[to];
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double length2 = vx * vx + vy * vy;
    for (std::size_t i = first; i <= last; ++i) {
      if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
      // Clamping measures to the nearest point of the chord, not of its endless line. A chord
      // whose ends coincide, as on a closed path, is treated as the single point a.
      const double t = length2 == 0 ? 0 : std::clamp(((p[i].x - a.x) * vx + (p[i].y - a.y) * vy) / length2, 0.0, 1.0);
      if (frame_distance(p[i], Point{a.x + vx * t, a.y + vy * t}) > tolerance) return false;
    }
    return true;
  }

  FrameResult<bool> chord_inside(const Point& a, const Point& b, double spacing) {
    // At least two intervals, so the middle of a short chord is tested as well as its ends. A
    // chord of 12 at a spacing of 5 gets 3 intervals and 4 samples.
    const double k = std::max(2.0, std::ceil(frame_distance(a, b) / spacing));
    const auto samples = static_cast<std::size_t>(k);
    for (std::size_t i = 0; i <= samples; ++i) {
      if (auto step = budget_.tick(); !step) return std::unexpected(step.error());
      const double t = static_cast<double>(i) / k;
      const Point p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      for (std::size_t r = 0; r < request_.polys.size(); ++r) {
        auto inside = point_in_ring(p, request_.polys[r], budget_);
        if (!inside) return std::unexpected(inside.error());
        // Ring 0 is the outline and the others are holes: a sample must lie inside the first and
        // outside each of the rest.
        if (*inside != (r == 0)) return false;
      }
    }
    return true;
  }

  // A short last piece in line with the one before it becomes part of it.
  FrameStatus merge_last(const Ring& dense, std::vector<Provisional>& pieces) {
    // A plain return here and below means that the pieces stay as they are; it is not an error.
    if (pieces.size() < 2) return {};
    const Provisional last = pieces.back();
    Provisional& before = pieces[pieces.size() - 2];
    if (!(frame_distance(dense[last.first], dense[last.last]) < request_.width)) return {};
    // Taken from the dense path, not from the two chords, so points between the pieces that left
    // no chord of their own count towards the length.
    const Ring stretch(dense.begin() + static_cast<std::ptrdiff_t>(before.first),
                       dense.begin() + static_cast<std::ptrdiff_t>(last.last) + 1);
    if (polyline_length(stretch) > s_.longest) return {};
    // The merged chord is tested against the path from the start of the earlier piece, with the
    // merge tolerance in place of the one for ordinary pieces.
    auto near = run_near_chord(dense, before.first, last.last, before.first, last.last, s_.merge);
    if (!near) return std::unexpected(near.error());
    if (!*near) return {};
    auto inside = chord_inside(dense[before.first], dense[last.last], kMergeSampleSpacing);
    if (!inside) return std::unexpected(inside.error());
    if (!*inside) return {};
    // `last` is a copy, so it stays usable; `before` refers to the element that remains after the
    // pop.
    before.last = last.last;
    pieces.pop_back();
    return {};
  }

  const models::frame_pieces::Request& request_;
  FrameWorkBudget& budget_;
  Settings s_;
  std::size_t dense_total_ = 0;
};

bool valid_points(const models::frame_pieces::Request& r) {
  // One count for paths and rings together. The paths are walked first, and a failure there skips
  // the rings.
  std::uint64_t count = 0;
  return std::ranges::all_of(r.paths, [&](const Ring& path) {
           return path.size() >= 2 && count_valid_points(path, count, kMaxPoints);
         }) &&
         std::ranges::all_of(r.polys, [&](const Ring& ring) {
           return ring.size() >= 3 && count_valid_points(ring, count, kMaxPoints);
         });
}

}  // namespace

FrameResult<models::frame_pieces::Answer> split_frame_pieces(const models::frame_pieces::Request& request,
                                                             const std::atomic<bool>& stop) {
  if (stop.load(std::memory_order_relaxed)) return fault(kStoppedText);
  if (request.paths.size() > kMaxPaths || request.polys.empty() || !in_range(request.width) || !in_range(request.step))
    return fault("Invalid frame piece parameters");
  if (!valid_points(request)) return fault("Invalid frame piece points");
  FrameWorkBudget budget(stop, 0, kFramePieceLimit);
  PieceSplitter splitter(request, budget);
  models::frame_pieces::Answer answer;
  for (const Ring& path : request.paths) {
    auto pieces = splitter.path(path);
    if (!pieces) return std::unexpected(pieces.error());
    // A path without pieces still adds an empty entry, so answer and request share their indices.
    answer.push_back(std::move(*pieces));
  }
  if (auto step = budget.tick(); !step) return std::unexpected(step.error());
  return answer;
}

}  // namespace brennholt::frames
