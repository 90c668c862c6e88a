#include "tivver/geometry/detail/sweep_simplicity.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

namespace tivver::geometry::detail {

namespace {

// A vertex in double precision (exact for single-precision input), x first along the sweep.
struct SweepPoint {
  double x = 0;
  double y = 0;
  bool operator==(const SweepPoint&) const = default;
};

bool before(SweepPoint a, SweepPoint b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}

// The sign of the turn a, b, c when the double-precision determinant decides it for certain
// (the static error bound of the classic robust orientation filter, which covers the rounding
// of the differences too), 0 when it is zero or too close to zero to tell: callers treat 0 as
// doubt.
int orientation(SweepPoint a, SweepPoint b, SweepPoint c) {
  const double left = (b.x - a.x) * (c.y - a.y);
  const double right = (b.y - a.y) * (c.x - a.x);
  const double determinant = left - right;
  constexpr double kEpsilon = 0x1p-53;
  const double bound = (3.0 + 16.0 * kEpsilon) * kEpsilon * (std::fabs(left) + std::fabs(right));
  if (determinant > bound) return 1;
  if (-determinant > bound) return -1;
  return 0;
}

std::optional<std::vector<SweepPoint>> sweep_points(std::span<const Point> points, bool swapped) {
  std::vector<SweepPoint> result;
  result.reserve(points.size());
  for (const Point& p : points) {
    // Far beyond any outline: products of differences stay finite.
    if (!(std::fabs(p.x) < 1e100) || !(std::fabs(p.y) < 1e100)) return std::nullopt;
    result.push_back(swapped ? SweepPoint{p.y, p.x} : SweepPoint{p.x, p.y});
  }
  return result;
}

double squared_distance_to_segment(Point p, Point a, Point b) {
  const double lx = double{b.x} - a.x;
  const double ly = double{b.y} - a.y;
  const double q = lx * lx + ly * ly;
  double t = q > 0.0 ? ((double{p.x} - a.x) * lx + (double{p.y} - a.y) * ly) / q : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = double{p.x} - (a.x + lx * t);
  const double dy = double{p.y} - (a.y + ly * t);
  return dx * dx + dy * dy;
}

// One sweep along the first coordinate of `exact`. Edge k runs from vertex k to vertex k + 1.
class Sweep {
 public:
  Sweep(const std::vector<SweepPoint>& exact, std::span<const Point> points, double margin)
      : exact_(exact), points_(points), n_(exact.size()), squared_margin_(margin * margin) {
    left_.resize(n_);
    right_.resize(n_);
    for (std::size_t k = 0; k < n_; ++k) {
      const SweepPoint a = exact_[k];
      const SweepPoint b = exact_[next(k)];
      left_[k] = before(a, b) ? a : b;
      right_[k] = before(a, b) ? b : a;
    }
  }

  // True when the sweep met no doubt.
  bool run() {
    std::vector<std::size_t> order(n_);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return before(exact_[a], exact_[b]); });
    for (std::size_t i = 1; i < n_; ++i) {
      if (exact_[order[i]] == exact_[order[i - 1]]) return false;  // two vertices in one place
    }

    Status status(Below{this});
    std::vector<Status::iterator> where(n_, status.end());
    for (const std::size_t v : order) {
      const SweepPoint at = exact_[v];
      const std::size_t incident[2] = {previous(v), v};
      // Edges ending here leave first; their neighbours then meet.
      for (const std::size_t e : incident) {
        if (!(right_[e] == at) || where[e] == status.end()) continue;
        const auto it = where[e];
        const auto above = std::next(it);
        const bool has_below = it != status.begin();
        const auto below = has_below ? std::prev(it) : status.end();
        status.erase(it);
        where[e] = status.end();
        if (has_below && above != status.end() && conflict(*below, *above)) return false;
        if (has_below && !near_vertex_ok(v, *below)) return false;
        if (above != status.end() && !near_vertex_ok(v, *above)) return false;
      }
      for (const std::size_t e : incident) {
        if (!(left_[e] == at)) continue;
        where[e] = status.insert(e).first;
        if (doubt_) return false;
        const auto it = where[e];
        if (it != status.begin() && !checked_neighbour(v, e, *std::prev(it))) return false;
        if (std::next(it) != status.end() && !checked_neighbour(v, e, *std::next(it))) return false;
      }
    }
    return true;
  }

 private:
  // Order on the sweep line of two edges that both cross it: compared at the later of their
  // left ends, which lies on the other edge's span. A left end on the other edge's line means
  // a touch (or, for a shared left end, edges along one line): doubt.
  struct Below {
    Sweep* sweep;
    bool operator()(std::size_t a, std::size_t b) const { return sweep->below(a, b); }
  };
  using Status = std::set<std::size_t, Below>;

  bool below(std::size_t a, std::size_t b) {
    if (a == b) return false;
    const SweepPoint al = left_[a], ar = right_[a], bl = left_[b], br = right_[b];
    int o = 0;
    if (al == bl) {
      o = orientation(al, ar, br);  // b turns up from a: a lies below
    } else if (before(al, bl)) {
      o = orientation(al, ar, bl);
    } else {
      o = -orientation(bl, br, al);
    }
    if (o == 0) {
      doubt_ = true;
      return a < b;
    }
    return o > 0;
  }

  std::size_t next(std::size_t k) const { return k + 1 == n_ ? 0 : k + 1; }
  std::size_t previous(std::size_t k) const { return k == 0 ? n_ - 1 : k - 1; }
  bool adjacent(std::size_t a, std::size_t b) const { return next(a) == b || next(b) == a; }

  // The neighbour of an edge just inserted at vertex v: no conflict, and v clear of it.
  bool checked_neighbour(std::size_t v, std::size_t inserted, std::size_t neighbour) {
    if (conflict(inserted, neighbour)) return false;
    return neighbour == previous(v) || neighbour == v || near_vertex_ok(v, neighbour);
  }

  // Whether vertex v keeps the margin from edge e (its own edges excepted).
  bool near_vertex_ok(std::size_t v, std::size_t e) const {
    if (e == v || e == previous(v)) return true;
    return squared_distance_to_segment(points_[v], points_[e], points_[next(e)]) > squared_margin_;
  }

  static bool in_box(SweepPoint a, SweepPoint b, SweepPoint p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
  }

  // A pair that touches, crosses, folds back or comes within the margin.
  bool conflict(std::size_t a, std::size_t b) const {
    if (adjacent(a, b)) {
      const std::size_t shared = next(a) == b ? b : a;
      const std::size_t a_end = shared == b ? a : next(a);
      const std::size_t b_end = shared == b ? next(b) : b;
      const SweepPoint s = exact_[shared], p = exact_[a_end], q = exact_[b_end];
      // Edges turning at less than a right angle may lie along each other: only a certain
      // turn clears them.
      if ((p.x - s.x) * (q.x - s.x) + (p.y - s.y) * (q.y - s.y) <= 0.0) return false;
      return orientation(s, p, q) == 0;
    }
    const SweepPoint a0 = exact_[a], a1 = exact_[next(a)], b0 = exact_[b], b1 = exact_[next(b)];
    const int o1 = orientation(a0, a1, b0);
    const int o2 = orientation(a0, a1, b1);
    const int o3 = orientation(b0, b1, a0);
    const int o4 = orientation(b0, b1, a1);
    // A vertex (nearly) on the other edge's line is doubt when it lies in that edge's box;
    // outside it, the edges cannot meet there. Otherwise the edges cross only when each
    // separates the other's ends.
    if ((o1 == 0 && in_box(a0, a1, b0)) || (o2 == 0 && in_box(a0, a1, b1)) ||
        (o3 == 0 && in_box(b0, b1, a0)) || (o4 == 0 && in_box(b0, b1, a1))) {
      return true;
    }
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    const Point pa0 = points_[a], pa1 = points_[next(a)], pb0 = points_[b], pb1 = points_[next(b)];
    return squared_distance_to_segment(pa0, pb0, pb1) <= squared_margin_ ||
           squared_distance_to_segment(pa1, pb0, pb1) <= squared_margin_ ||
           squared_distance_to_segment(pb0, pa0, pa1) <= squared_margin_ ||
           squared_distance_to_segment(pb1, pa0, pa1) <= squared_margin_;
  }

  const std::vector<SweepPoint>& exact_;
  std::span<const Point> points_;
  std::size_t n_;
  double squared_margin_;
  std::vector<SweepPoint> left_;
  std::vector<SweepPoint> right_;
  bool doubt_ = false;
};

}  // namespace

bool certainly_no_crossing(std::span<const Point> points, double clearance) {
  const std::size_t n = points.size();
  if (n < 3) return false;
  double largest_coordinate = 0.0;
  double longest_edge = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const Point a = points[k];
    const Point b = points[k + 1 == n ? 0 : k + 1];
    largest_coordinate = std::max({largest_coordinate, std::fabs(double{a.x}), std::fabs(double{a.y})});
    longest_edge = std::max(longest_edge, std::hypot(double{b.x} - a.x, double{b.y} - a.y));
  }
  const double margin = 64.0 * 0x1p-24 * (largest_coordinate + longest_edge) + clearance;
  for (const bool swapped : {false, true}) {
    const auto exact = sweep_points(points, swapped);
    if (!exact) return false;
    if (!Sweep(*exact, points, margin).run()) return false;
  }
  return true;
}

}  // namespace tivver::geometry::detail
