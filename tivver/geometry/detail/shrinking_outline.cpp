/*
 * Keeps a vertex ring that loses chains of vertices while every vertex keeps its first index. The
 * constructor links the ring and fills the per-index sums and the edge grid; queries read these,
 * and close() updates them together. Links of removed vertices go stale, so walks must start from
 * a vertex still alive.
 */
#include "tivver/geometry/detail/shrinking_outline.hpp"

#include <cmath>

namespace tivver::geometry::detail {

namespace {

// Chains of up to this many vertices have their area summed edge by edge.
constexpr std::size_t kShortChain = 64;

double cross(DPoint a, DPoint b) {
  return a.x * b.y - a.y * b.x;
}

DPoint minus(DPoint a, DPoint b) {
  return {a.x - b.x, a.y - b.y};
}

}  // namespace

ShrinkingOutline::ShrinkingOutline(const SimplePolygon& polygon)
    : points_(polygon.points()),
      n_(points_.size()),
      next_(n_),
      previous_(n_),
      alive_(n_, 1),
      left_(n_),
      twice_area_(n_),
      terms_(n_),
      grid_(polygon.bbox(), n_, n_),
      count_(n_) {
  // Products of two floats are exact in double precision.
  exact_.reserve(n_);
  // All points are converted first, because the term of edge k also reads its successor.
  for (const Point& p : points_) exact_.push_back({p.x, p.y});
  for (std::size_t k = 0; k < n_; ++k) {
    next_[k] = static_cast<std::uint32_t>(k + 1 == n_ ? 0 : k + 1);
    previous_[k] = static_cast<std::uint32_t>(k == 0 ? n_ - 1 : k - 1);
    left_.add(k, 1);
    terms_[k] = cross(exact_[k], exact_[next_[k]]);
    twice_area_.add(k, terms_[k]);
    magnitude_ += std::fabs(terms_[k]);
    grid_.insert(static_cast<std::uint32_t>(k), edge(k));
  }
}

// Counts the half-open range (from, to]. When it wraps, the tail and the head are added: with 10
// vertices all left, from 8 to 1 gives 10 - 9 + 2 = 3.
std::size_t ShrinkingOutline::span(std::uint32_t from, std::uint32_t to) const {
  if (from < to) return left_.before(to + 1) - left_.before(from + 1);
  return left_.before(n_) - left_.before(from + 1) + left_.before(to + 1);
}

bool ShrinkingOutline::leaves_towards(std::uint32_t at, std::uint32_t toward) const {
  const DPoint in = minus(exact_[previous_[at]], exact_[at]);
  const DPoint out = minus(exact_[next_[at]], exact_[at]);
  const DPoint direction = minus(exact_[toward], exact_[at]);
  const double turn = cross(in, out);
  if (turn > 0) return cross(in, direction) > 0 && cross(direction, out) > 0;
  // Here the outer angle exceeds a half turn, so the test excludes the closed inner wedge from out
  // to in.
  if (turn < 0) return !(cross(out, direction) >= 0 && cross(direction, in) >= 0);
  // A spike folding back on itself, or a zero-length edge, falls through to false.
  if (in.x * out.x + in.y * out.y < 0) return cross(in, direction) > 0;  // a straight corner
  return false;
}

// The two edges meeting at k are left out. True is final, while false says nothing about the
// remaining edges.
bool ShrinkingOutline::crosses_nearby(const Edge& segment, std::uint32_t k) const {
  const std::uint32_t after = next_[k];
  const std::uint32_t before = previous_[previous_[k]];
  for (const std::uint32_t start : {after, next_[after], before, previous_[before]}) {
    if (collides_with(segment, edge(start))) return true;
  }
  return false;
}

bool ShrinkingOutline::close(std::uint32_t from, std::uint32_t to) {
  bool origin_removed = false;
  // Must precede the relinking below, since edge() reads next_ and the grid needs the edge as it
  // was inserted.
  grid_.remove(from, edge(from));
  for (std::uint32_t k = next_[from]; k != to;) {
    const std::uint32_t following = next_[k];
    grid_.remove(k, edge(k));
    alive_[k] = 0;
    left_.add(k, -1);
    twice_area_.add(k, -terms_[k]);
    terms_[k] = 0;
    --count_;
    origin_removed = origin_removed || k == origin_;
    k = following;
  }
  next_[from] = to;
  previous_[to] = from;
  const double term = cross(exact_[from], exact_[to]);
  twice_area_.add(from, term - terms_[from]);
  terms_[from] = term;
  grid_.insert(from, edge(from));
  // Keeps origin_ on a living vertex, which points_left() needs for its walk to end.
  if (origin_removed) origin_ = to;
  return origin_removed;
}

std::vector<Point> ShrinkingOutline::points_left() const {
  std::vector<Point> left;
  left.reserve(count_);
  std::uint32_t k = origin_;
  do {
    left.push_back(points_[k]);
    k = next_[k];
  } while (k != origin_);
  return left;
}

// A short loop is summed edge by edge; a long one from the sums by index, unless their
// rounding could hide its sign (a chain along a line has no area).
double ShrinkingOutline::loop_area(std::uint32_t from, std::uint32_t last, std::size_t steps) const {
  const double closing = cross(exact_[last], exact_[from]);
  if (steps > kShortChain) {
    double sum = 0;
    if (from < last) {
      sum = twice_area_.before(last) - twice_area_.before(from);
    } else if (from > last) {
      sum = twice_area_.before(n_) - twice_area_.before(from) + twice_area_.before(last);
    }
    // Removed vertices hold zero terms, so index ranges spanning them still sum correctly.
    if (std::fabs(sum + closing) > 1e-12 * magnitude_) return (sum + closing) / 2;
  }
  double twice = 0;
  for (std::uint32_t k = from; k != last; k = next_[k]) twice += terms_[k];
  return (twice + closing) / 2;
}

}  // namespace tivver::geometry::detail
