#include "tivver/geometry/simplify_shape.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "tivver/geometry/detail/edge_grid.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/strip_heights.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace {

using Kind = SimplifyCandidate::Kind;

// A step costs microseconds; the stop check is a clock read.
constexpr std::size_t kStepsBetweenStopChecks = 256;

std::string corner_text(const Corner& c) {
  return "Corner(" + std::to_string(c.prev) + ", " + std::to_string(c.curr) + ", " +
         std::to_string(c.next) + ")";
}

Edge checked_edge(Point start, Point end) {
  if (start.x == end.x && start.y == end.y) fatal_error(Edge::try_new(start, end).error());
  return Edge{start, end};
}

// |((ya xc + (xa yb + xb yc)) - xa yc - ya xb - yb xc) x 0.5|, in this order.
float triangle_area(Point a, Point b, Point c) {
  const float sum = a.y * c.x + (a.x * b.y + b.x * c.y);
  return std::fabs((sum - a.x * c.y - a.y * b.x - b.y * c.x) * 0.5f);
}

// (curr - prev) x (next - prev): positive when the corner turns left in the walking direction.
float corner_cross(std::span<const Point> points, const Corner& c) {
  const Point prev = points[c.prev];
  const Point curr = points[c.curr];
  const Point next = points[c.next];
  const float cross = (curr.x - prev.x) * (next.y - prev.y) - (curr.y - prev.y) * (next.x - prev.x);
  if (std::isnan(cross)) fatal_error("cross product is NaN");
  return cross;
}

// Sort order of the candidates: by key (the area change, +infinity when invalid) with NaN
// after every number, then by position in the walking order.
struct RankedCandidate {
  float key = 0;
  std::int64_t position = 0;
  std::size_t vertex = 0;  // the vertex whose corner gives the candidate
};

struct RankOrder {
  bool operator()(const RankedCandidate& a, const RankedCandidate& b) const {
    const bool a_nan = std::isnan(a.key);
    const bool b_nan = std::isnan(b.key);
    if (a_nan != b_nan) return b_nan;
    if (!a_nan && a.key != b.key) return a.key < b.key;
    return a.position < b.position;
  }
};

// The polygon being simplified, with every step's candidate list kept up to date.
//
// Each step of the simplification rebuilds the corners and candidates of the whole polygon,
// sorts them, takes the first valid one and measures the area of the changed polygon. Done
// literally that is quadratic; here every part of a step costs O(log n) or a look at the
// polygon near the change, so that outlines of hundreds of thousands of vertices simplify in
// about a second, with exactly the literal steps' result:
// - A change only alters the corners next to it, so the candidates are kept in an ordered set
//   and only those near a change are recomputed: the set always equals the list a full
//   rebuild would give, in the same order.
// - Whether a new edge crosses the polygon is asked of a grid of the edges near it.
// - The area after a change is kept up to date in double precision. The single-precision sum
//   over the whole changed polygon, on which the tolerance is decided, is only formed when
//   the double value lies so close to the tolerance that the sum's rounding could tip the
//   decision.
// Vertices are addressed by stable ids (their input index; X takes over the id of the vertex
// whose place it takes) linked in a ring: removals keep the relative order, so the id order
// is the list order, and the walking position follows from the id (ascending walking
// counter-clockwise, descending clockwise).
class SimplifyRing {
 public:
  SimplifyRing(std::vector<Point> points, ShapeModifyMode mode, std::vector<HeightBand> held)
      : points_(std::move(points)),
        prev_(points_.size()),
        next_(points_.size()),
        entries_(points_.size()),
        count_(points_.size()),
        inflate_(mode == ShapeModifyMode::inflate),
        held_(std::move(held)),
        grid_(bounding_box(points_), points_.size(), points_.size()) {
    for (std::size_t v = 0; v < count_; ++v) {
      prev_[v] = v == 0 ? count_ - 1 : v - 1;
      next_[v] = v + 1 == count_ ? 0 : v + 1;
    }
    for (std::size_t v = 0; v < count_; ++v) {
      refresh_candidate(v);
      grid_.insert(static_cast<std::uint32_t>(v), edge_from(v));
      twice_area_ += edge_term(points_[v], points_[next_[v]]);
      widen_extent(points_[v]);
    }
  }

  std::size_t size() const { return count_; }

  // The first valid candidate in rank order.
  std::optional<SimplifyCandidate> best_valid_candidate() const {
    for (const RankedCandidate& ranked : ranking_) {
      const SimplifyCandidate candidate = candidate_at(ranked.vertex);
      if (is_valid(candidate)) return candidate;
    }
    return std::nullopt;
  }

  // Whether the polygon after the change still lies within `tolerance` of `original_area`:
  // the test |area - original| / original <= tolerance on the single-precision area of the
  // changed vertex list, decided from the double-precision area when that is unambiguous.
  bool within_tolerance(const SimplifyCandidate& candidate, float original_area,
                        float tolerance) const {
    const auto exact = [&] {
      return std::fabs(area_after(candidate) - original_area) / original_area <= tolerance;
    };
    if (count_ <= kSmallRing || !std::isfinite(twice_area_)) return exact();
    const double area = 0.5 * (twice_area_ + twice_area_change(candidate));
    const double ratio = std::fabs(area - double{original_area}) / std::fabs(double{original_area});
    const double band = rounding_band(original_area);
    if (ratio < double{tolerance} - band) return true;
    if (ratio > double{tolerance} + band) return false;
    return exact();
  }

  // The oriented area after the change, accumulated exactly as on the changed vertex list.
  float area_after(const SimplifyCandidate& candidate) const {
    const Change change = change_of(candidate);
    const auto value = [&](std::size_t v) {
      return change.replaced && v == *change.replaced ? change.replacement : points_[v];
    };
    const std::size_t start = first_ == change.removed ? next_[first_] : first_;
    float sum = 0.0f;
    Point a = value(start);
    for (std::size_t v = next_[start]; v != start; v = next_[v]) {
      if (v == change.removed) continue;
      const Point b = value(v);
      sum += (a.x - b.x) * (a.y + b.y);
      a = b;
    }
    const Point b = value(start);
    sum += (a.x - b.x) * (a.y + b.y);
    return 0.5f * sum;
  }

  void apply(const SimplifyCandidate& candidate) {
    const Change change = change_of(candidate);
    // Small rings decide on the single-precision sum alone (within_tolerance).
    if (count_ > kSmallRing) twice_area_ += twice_area_change(candidate);
    // The vertices whose outgoing edge changes: those before and at the removed vertex and
    // the replaced one.
    std::size_t starts[4] = {prev_[change.removed], change.removed, change.removed, change.removed};
    if (change.replaced) {
      starts[2] = prev_[*change.replaced];
      starts[3] = *change.replaced;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      if (std::find(starts, starts + i, starts[i]) == starts + i) {
        grid_.remove(static_cast<std::uint32_t>(starts[i]), edge_from(starts[i]));
      }
    }

    if (change.replaced) {
      points_[*change.replaced] = change.replacement;
      widen_extent(change.replacement);
    }
    const std::size_t before = prev_[change.removed];
    const std::size_t after = next_[change.removed];
    next_[before] = after;
    prev_[after] = before;
    if (first_ == change.removed) first_ = after;
    forget_candidate(change.removed);
    --count_;
    for (std::size_t i = 0; i < 4; ++i) {
      if (starts[i] != change.removed && std::find(starts, starts + i, starts[i]) == starts + i) {
        grid_.insert(static_cast<std::uint32_t>(starts[i]), edge_from(starts[i]));
      }
    }
    // A candidate depends on its corner and the corner before it in the walking order: at
    // most two vertices to either side of a changed vertex.
    std::size_t v = before;
    for (int i = 0; i < 3; ++i) v = prev_[v];
    for (int i = 0; i < 7; ++i, v = next_[v]) refresh_candidate(v);
  }

  std::vector<Point> points() const {
    std::vector<Point> ring;
    ring.reserve(count_);
    std::size_t v = first_;
    for (std::size_t i = 0; i < count_; ++i, v = next_[v]) ring.push_back(points_[v]);
    return ring;
  }

 private:
  struct Change {
    std::size_t removed = 0;
    std::optional<std::size_t> replaced;
    Point replacement;
  };

  // Below this size the single-precision sum is cheap enough to form at every step.
  static constexpr std::size_t kSmallRing = 16;

  static Rect bounding_box(const std::vector<Point>& points) {
    Rect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const Point& p : points) {
      box.x_min = std::fmin(box.x_min, p.x);
      box.y_min = std::fmin(box.y_min, p.y);
      box.x_max = std::fmax(box.x_max, p.x);
      box.y_max = std::fmax(box.y_max, p.y);
    }
    return box;
  }

  // Twice the signed area of the trapezoid under an edge, the term of the area sum.
  static double edge_term(Point a, Point b) {
    return (double{a.x} - double{b.x}) * (double{a.y} + double{b.y});
  }

  Edge edge_from(std::size_t v) const { return Edge{points_[v], points_[next_[v]]}; }

  void widen_extent(Point p) {
    x_min_ = std::min(x_min_, double{p.x});
    x_max_ = std::max(x_max_, double{p.x});
    y_abs_max_ = std::max(y_abs_max_, std::fabs(double{p.y}));
  }

  // Twice the change of area that a candidate makes: the sum over the two edges before and
  // the two after the removed vertex (which hold every edge the change touches), after
  // against before.
  double twice_area_change(const SimplifyCandidate& candidate) const {
    const Change change = change_of(candidate);
    const std::size_t from = prev_[prev_[change.removed]];
    const std::size_t to = next_[next_[change.removed]];
    const auto value = [&](std::size_t v) {
      return change.replaced && v == *change.replaced ? change.replacement : points_[v];
    };
    double before = 0.0;
    double after = 0.0;
    std::size_t kept = from;
    for (std::size_t v = from; v != to; v = next_[v]) {
      before += edge_term(points_[v], points_[next_[v]]);
      const std::size_t w = next_[v];
      if (w == change.removed) continue;
      after += edge_term(value(kept), value(w));
      kept = w;
    }
    return after - before;
  }

  // How far, relative to the original area, the single-precision sum over the polygon may
  // stray from the double value. Every partial sum of the area terms is twice a signed area
  // within the polygon's x extent and its largest |y| (at most 4 x extent x |y| with the
  // winding of a simple ring); each of the n additions rounds by at most half a unit in the
  // last place of a partial sum, and these roundings add up like a random walk. Eight times
  // that walk's spread is never reached in practice; inside the band the sum is formed.
  double rounding_band(float original_area) const {
    constexpr double kUnitRoundoff = 0x1p-24;
    const double partial_sum_bound = 4.0 * (x_max_ - x_min_) * y_abs_max_;
    const double spread = kUnitRoundoff * std::sqrt(static_cast<double>(count_)) * partial_sum_bound;
    return (8.0 * 0.5 * spread) / std::fabs(double{original_area}) + 4.0 * kUnitRoundoff;
  }

  std::size_t walk_prev(std::size_t v) const { return inflate_ ? prev_[v] : next_[v]; }
  std::size_t walk_next(std::size_t v) const { return inflate_ ? next_[v] : prev_[v]; }
  Corner corner(std::size_t v) const { return {walk_prev(v), v, walk_next(v)}; }

  std::optional<SimplifyCandidate> classify(std::size_t v) const {
    const Corner here = corner(v);
    const float cross = corner_cross(points_, here);
    if (cross < 0.0f) return SimplifyCandidate{Kind::concave, here, {}};
    if (cross == 0.0f) return SimplifyCandidate{Kind::collinear, here, {}};
    const Corner before = corner(walk_prev(v));
    if (corner_cross(points_, before) > 0.0f) return SimplifyCandidate{Kind::convex_pair, before, here};
    return std::nullopt;
  }

  SimplifyCandidate candidate_at(std::size_t v) const { return *classify(v); }

  void forget_candidate(std::size_t v) {
    if (entries_[v]) ranking_.erase(*entries_[v]);
    entries_[v].reset();
  }

  // Whether a convex pair's point X stays within the held heights; removals always do.
  bool keeps_heights(const SimplifyCandidate& candidate) const {
    if (held_.empty() || candidate.kind != Kind::convex_pair) return true;
    const auto x = convex_pair_point(points_, candidate.corner, candidate.second);
    return !x || within_bands(held_, *x);
  }

  void refresh_candidate(std::size_t v) {
    forget_candidate(v);
    const auto candidate = classify(v);
    if (!candidate) return;
    // A pair that would reach beyond a held height ranks with the invalid ones, last.
    const auto change = keeps_heights(*candidate) ? candidate_area_change(points_, *candidate) : std::nullopt;
    const auto position = static_cast<std::int64_t>(v);
    const RankedCandidate ranked{change ? *change : std::numeric_limits<float>::infinity(),
                                 inflate_ ? position : -position, v};
    entries_[v] = ranked;
    ranking_.insert(ranked);
  }

  Change change_of(const SimplifyCandidate& candidate) const {
    if (candidate.kind != Kind::convex_pair) return {candidate.corner.curr, std::nullopt, {}};
    const auto x = convex_pair_point(points_, candidate.corner, candidate.second);
    if (!x) fatal_error("invalid candidate cannot be executed");
    return {candidate.corner.curr, candidate.second.curr, *x};
  }

  // Whether a new edge stays clear of every polygon edge that does not touch the changed
  // vertices; only the edges filed near it can touch it.
  bool clear_of_edges(const Edge& new_edge, std::span<const Point> changed) const {
    const auto touches_changed = [&](Point p) {
      for (const Point& c : changed) {
        if (c == p) return true;
      }
      return false;
    };
    return !grid_.any_near(new_edge, [&](std::uint32_t v) {
      const Edge edge = edge_from(v);
      if (edge.start == edge.end) checked_edge(edge.start, edge.end);
      return collides_with(new_edge, edge) && !touches_changed(edge.start) &&
             !touches_changed(edge.end);
    });
  }

  bool is_valid(const SimplifyCandidate& candidate) const {
    switch (candidate.kind) {
      case Kind::collinear:
        return true;
      case Kind::concave: {
        const Corner& c = candidate.corner;
        const Point changed[] = {points_[c.prev], points_[c.curr], points_[c.next]};
        return clear_of_edges(checked_edge(points_[c.prev], points_[c.next]), changed);
      }
      case Kind::convex_pair: {
        const auto x = convex_pair_point(points_, candidate.corner, candidate.second);
        if (!x || !within_bands(held_, *x)) return false;
        const Point p0 = points_[candidate.corner.prev];
        const Point p3 = points_[candidate.second.next];
        const Point changed[] = {p0, points_[candidate.corner.curr],
                                 points_[candidate.second.curr], p3};
        return clear_of_edges(checked_edge(p0, *x), changed) &&
               clear_of_edges(checked_edge(*x, p3), changed);
      }
    }
    return false;
  }

  std::vector<Point> points_;  // by vertex id
  std::vector<std::size_t> prev_;
  std::vector<std::size_t> next_;
  std::vector<std::optional<RankedCandidate>> entries_;
  std::set<RankedCandidate, RankOrder> ranking_;
  std::size_t first_ = 0;  // the vertex at list position 0: the smallest id left
  std::size_t count_;
  bool inflate_;
  std::vector<HeightBand> held_;  // the input's heights, which no step may exceed
  detail::EdgeGrid grid_;
  double twice_area_ = 0.0;  // the area sum in double precision, kept up to date
  double x_min_ = std::numeric_limits<double>::infinity();
  double x_max_ = -std::numeric_limits<double>::infinity();
  double y_abs_max_ = 0.0;  // never shrinks: an upper bound is all the band needs
};

}  // namespace

std::optional<Point> convex_pair_point(std::span<const Point> points, const Corner& c1,
                                       const Corner& c2) {
  if (c1.curr != c2.prev || c1.next != c2.curr) {
    fatal_error("non-consecutive corners " + corner_text(c1) + "," + corner_text(c2));
  }
  const Point p0 = points[c1.prev];
  const Point p1 = points[c1.curr];
  const Point p2 = points[c2.curr];
  const Point p3 = points[c2.next];
  checked_edge(p0, p1);
  checked_edge(p2, p3);

  const Point d1 = p1 - p0;
  const Point d2 = p2 - p3;
  const Point w = p1 - p2;
  const float v = d2.y * d1.x - d1.y * d2.x;
  if (v == 0.0f) return std::nullopt;
  const float a = (d2.y * w.x - d2.x * w.y) / v;
  const float b = (d1.y * w.x - d1.x * w.y) / v;
  // Both strictly negative: X lies beyond p1 going from p0, and beyond p2 going from p3.
  if (!(a < 0.0f && b < 0.0f)) return std::nullopt;
  return p1 + (p0 - p1) * a;
}

std::optional<float> candidate_area_change(std::span<const Point> points,
                                           const SimplifyCandidate& candidate) {
  switch (candidate.kind) {
    case Kind::collinear:
      return 0.0f;
    case Kind::concave: {
      const Corner& c = candidate.corner;
      return triangle_area(points[c.prev], points[c.curr], points[c.next]);
    }
    case Kind::convex_pair: {
      const auto x = convex_pair_point(points, candidate.corner, candidate.second);
      if (!x) return std::nullopt;
      return triangle_area(points[candidate.corner.curr], *x, points[candidate.second.curr]);
    }
  }
  return std::nullopt;
}

SimplePolygon simplify_shape(const SimplePolygon& polygon, ShapeModifyMode mode, float tolerance,
                             const StopCheck& stop, std::span<const float> held_angles) {
  // Stopped before the first step: the polygon as it is, without building the ring's
  // structures and checking the unchanged polygon again.
  if (stop_requested(stop)) {
    SimplePolygon unchanged = polygon;
    unchanged.remove_surrogate();
    return unchanged;
  }
  const float original_area = polygon.area();
  const std::size_t original_count = polygon.vertex_count();
  SimplifyRing ring(polygon.points(), mode, height_bands(polygon.points(), held_angles));

  for (std::size_t step = 0; step < original_count && ring.size() >= 4; ++step) {
    if (step % kStepsBetweenStopChecks == 0 && stop_requested(stop)) break;
    const auto chosen = ring.best_valid_candidate();
    if (!chosen) break;
    // Only the best valid change is tried: when it breaks the tolerance, simplification ends.
    if (!ring.within_tolerance(*chosen, original_area, tolerance)) break;
    ring.apply(*chosen);
  }

  auto result = SimplePolygon::try_new(ring.points());
  if (!result) fatal_error(result.error());
  if (result->vertex_count() < original_count) {
    spdlog::info("[PS] simplified from {} to {} edges with {:.3f}% area difference",
                 original_count, result->vertex_count(),
                 (result->area() - original_area) / original_area * 100.0f);
  } else {
    spdlog::info("[PS] no simplification possible within area change constraints");
  }
  return std::move(*result);
}

}  // namespace tivver::geometry
