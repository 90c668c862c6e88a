#include "tivver/geometry/detail/outside_bridges.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "tivver/geometry/detail/edge_grid.hpp"
#include "tivver/geometry/polygon_buffer.hpp"

namespace tivver::geometry::detail {

namespace {

// Chains of up to this many vertices have their area summed edge by edge.
constexpr std::size_t kShortChain = 64;

// Polls of `stop` between this many units of work (a pair looked at, a bridge taken up).
constexpr std::size_t kWorkBetweenStopChecks = 1024;

// Sums over vertex indices with point updates, for the vertices left between two others and
// the area of the chain they make.
template <class T>
class PrefixSums {
 public:
  explicit PrefixSums(std::size_t size) : tree_(size + 1, T{}) {}

  void add(std::size_t index, T delta) {
    for (std::size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum over [0, end).
  T before(std::size_t end) const {
    T sum{};
    for (std::size_t i = end; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  std::vector<T> tree_;
};

double cross(DPoint a, DPoint b) {
  return a.x * b.y - a.y * b.x;
}

DPoint minus(DPoint a, DPoint b) {
  return {a.x - b.x, a.y - b.y};
}

struct Bridge {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::size_t span = 0;  // vertices passed going forwards from `from` to `to`
  std::size_t rank = 0;  // where `from` stands in the outline as the passes number it
};

// Heap order: the widest bridge on top, the earliest start on a tie.
bool lower(const Bridge& a, const Bridge& b) {
  return a.span != b.span ? a.span < b.span : a.rank > b.rank;
}

// The outline as the passes leave it: the vertices left, linked in a ring over their first
// indices, with their edges in a grid and the area terms of their edges summed by index.
class ShrinkingOutline {
 public:
  explicit ShrinkingOutline(const SimplePolygon& polygon)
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

  std::size_t size() const { return n_; }
  std::size_t count() const { return count_; }
  bool alive(std::uint32_t k) const { return alive_[k] != 0; }
  std::uint32_t next(std::uint32_t k) const { return next_[k]; }
  Point point(std::uint32_t k) const { return points_[k]; }
  std::size_t rank(std::uint32_t k) const { return (k + n_ - origin_) % n_; }

  // Vertices left after `from` up to and including `to`, going forwards.
  std::size_t span(std::uint32_t from, std::uint32_t to) const {
    if (from < to) return left_.before(to + 1) - left_.before(from + 1);
    return left_.before(n_) - left_.before(from + 1) + left_.before(to + 1);
  }

  double area() const { return twice_area_.before(n_) / 2; }

  // Oriented area of the chain from `from` forwards up to, not including, `to`, closed back
  // to `from`: what the limit on a notch's area is measured on. `span` is span(from, to).
  double chain_area(std::uint32_t from, std::uint32_t to, std::size_t span) const {
    return loop_area(from, previous_[to], span - 1);
  }

  // Oriented area of the whole notch: the chain from `from` forwards to `to`, closed back.
  double notch_area(std::uint32_t from, std::uint32_t to, std::size_t span) const {
    return loop_area(from, to, span);
  }

  // Whether a start from vertex `at` towards vertex `toward` leaves the polygon: the direction
  // lies strictly inside the outer angle of the corner, turning counter-clockwise from the
  // edge coming in to the edge going out.
  bool leaves_towards(std::uint32_t at, std::uint32_t toward) const {
    const DPoint in = minus(exact_[previous_[at]], exact_[at]);
    const DPoint out = minus(exact_[next_[at]], exact_[at]);
    const DPoint direction = minus(exact_[toward], exact_[at]);
    const double turn = cross(in, out);
    if (turn > 0) return cross(in, direction) > 0 && cross(direction, out) > 0;
    if (turn < 0) return !(cross(out, direction) >= 0 && cross(direction, in) >= 0);
    if (in.x * out.x + in.y * out.y < 0) return cross(in, direction) > 0;  // a straight corner
    return false;
  }

  bool crosses(const Edge& segment) const {
    return grid_.any_near(segment, [&](std::uint32_t id) { return collides_with(segment, edge(id)); });
  }

  // The edges a bridge from or to `k` most often meets: those of the two next corners on
  // either side. A cheap first look before the grid.
  bool crosses_nearby(const Edge& segment, std::uint32_t k) const {
    const std::uint32_t after = next_[k];
    const std::uint32_t before = previous_[previous_[k]];
    for (const std::uint32_t start : {after, next_[after], before, previous_[before]}) {
      if (collides_with(segment, edge(start))) return true;
    }
    return false;
  }

  // Removes the vertices strictly between `from` and `to`; the edge from `from` now runs to
  // `to`. Answers whether the vertex the outline starts from was among them.
  bool close(std::uint32_t from, std::uint32_t to) {
    bool origin_removed = false;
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
    if (origin_removed) origin_ = to;
    return origin_removed;
  }

  std::vector<Point> points_left() const {
    std::vector<Point> left;
    left.reserve(count_);
    std::uint32_t k = origin_;
    do {
      left.push_back(points_[k]);
      k = next_[k];
    } while (k != origin_);
    return left;
  }

 private:
  Edge edge(std::uint32_t k) const { return Edge{points_[k], points_[next_[k]]}; }

  // The loop from `from` forwards to `last` (`steps` edges further), closed back to `from`. A
  // short one is summed edge by edge; a long one from the sums by index, unless their
  // rounding could hide its sign (a chain along a line has no area).
  double loop_area(std::uint32_t from, std::uint32_t last, std::size_t steps) const {
    const double closing = cross(exact_[last], exact_[from]);
    if (steps > kShortChain) {
      double sum = 0;
      if (from < last) {
        sum = twice_area_.before(last) - twice_area_.before(from);
      } else if (from > last) {
        sum = twice_area_.before(n_) - twice_area_.before(from) + twice_area_.before(last);
      }
      if (std::fabs(sum + closing) > 1e-12 * magnitude_) return (sum + closing) / 2;
    }
    double twice = 0;
    for (std::uint32_t k = from; k != last; k = next_[k]) twice += terms_[k];
    return (twice + closing) / 2;
  }

  const std::vector<Point>& points_;
  std::size_t n_;
  std::vector<DPoint> exact_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> previous_;
  std::vector<char> alive_;
  PrefixSums<int> left_;
  PrefixSums<double> twice_area_;
  std::vector<double> terms_;  // twice the area term of each vertex's edge
  double magnitude_ = 0;       // the sum of their sizes at the start, a scale for rounding
  EdgeGrid grid_;
  std::size_t count_;
  std::uint32_t origin_ = 0;
};

// Vertex indices bucketed by square cells, to meet the pairs closer than a bridge may be.
class VertexCells {
 public:
  VertexCells(std::span<const Point> points, const Rect& box, double reach) {
    const double width = double{box.x_max} - box.x_min;
    const double height = double{box.y_max} - box.y_min;
    // Cells a quarter of the reach wide, unless that would make far more cells than points.
    cell_ = reach / 4;
    const double most_cells = 4.0 * static_cast<double>(points.size()) + 16.0;
    if (!(cell_ > 0) || (width / cell_ + 1) * (height / cell_ + 1) > most_cells) {
      cell_ = std::max(std::sqrt(width * height / most_cells), std::max(width, height) / most_cells);
    }
    x0_ = box.x_min;
    y0_ = box.y_min;
    columns_ = static_cast<std::size_t>(width / cell_) + 1;
    rows_ = static_cast<std::size_t>(height / cell_) + 1;
    reach_cells_ = static_cast<std::size_t>(std::ceil(reach / cell_));
    starts_.assign(columns_ * rows_ + 1, 0);
    cell_of_.reserve(points.size());
    for (const Point& p : points) {
      cell_of_.push_back(row(p.y) * columns_ + column(p.x));
      ++starts_[cell_of_.back() + 1];
    }
    for (std::size_t c = 0; c + 1 < starts_.size(); ++c) starts_[c + 1] += starts_[c];
    members_.resize(points.size());
    std::vector<std::size_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t k = 0; k < points.size(); ++k) {
      members_[fill[cell_of_[k]]++] = static_cast<std::uint32_t>(k);
    }
  }

  // Calls `visit(other)` for every vertex in the cells within reach of vertex k's cell.
  template <class Visit>
  void around(std::uint32_t k, Visit&& visit) const {
    const std::size_t c = cell_of_[k] % columns_;
    const std::size_t r = cell_of_[k] / columns_;
    const std::size_t r_end = std::min(rows_ - 1, r + reach_cells_);
    const std::size_t c_end = std::min(columns_ - 1, c + reach_cells_);
    for (std::size_t row = r > reach_cells_ ? r - reach_cells_ : 0; row <= r_end; ++row) {
      const std::size_t c_begin = c > reach_cells_ ? c - reach_cells_ : 0;
      const std::size_t first = starts_[row * columns_ + c_begin];
      const std::size_t last = starts_[row * columns_ + c_end + 1];
      for (std::size_t m = first; m < last; ++m) visit(members_[m]);
    }
  }

 private:
  std::size_t column(double x) const {
    return std::min(columns_ - 1, static_cast<std::size_t>(std::max(0.0, (x - x0_) / cell_)));
  }
  std::size_t row(double y) const {
    return std::min(rows_ - 1, static_cast<std::size_t>(std::max(0.0, (y - y0_) / cell_)));
  }

  double cell_ = 1;
  double x0_ = 0;
  double y0_ = 0;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  std::size_t reach_cells_ = 1;
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> cell_of_;
  std::vector<std::uint32_t> members_;
};

// The bridges found once, by how they stand: candidates in a heap (widest on top, spans
// refreshed as they come up), those whose notch is too large for the present limit, and those
// whose chain up to the vertex before the far end has no clockwise area yet. The last change
// only when a closing ends at that far end, which gives the chain a new last vertex.
class BridgeSearch {
 public:
  BridgeSearch(const SimplePolygon& polygon, const NarrowConcavityCutoff& cutoff, const StopCheck& stop)
      : polygon_(polygon),
        outline_(polygon),
        length_limit_(cutoff.max_distance_ratio * polygon.diameter()),
        area_ratio_(cutoff.max_area_ratio),
        stop_(stop),
        parked_at_(polygon.vertex_count()) {}

  ClosedConcavities run() {
    ClosedConcavities result;
    const bool found = find_bridges();
    while (found && !heap_.empty()) {
      if (should_stop()) break;
      std::pop_heap(heap_.begin(), heap_.end(), lower);
      const Bridge bridge = heap_.back();
      heap_.pop_back();
      const std::size_t span = current_span(bridge);
      if (span == 0) continue;
      if (span != bridge.span) {
        push(bridge.from, bridge.to, span);
        continue;
      }
      if (!still_outside(bridge.from, bridge.to)) continue;
      if (!set_aside(bridge, span)) {
        close(bridge.from, bridge.to);
        ++result.closed;
      }
    }
    result.points = outline_.points_left();
    return result;
  }

 private:
  // Every pair near enough whose bridge leaves both corners outwards and crosses no edge goes
  // into the heap, in the direction that makes it a notch; false when stopped.
  bool find_bridges() {
    if (!(length_limit_ > 0)) return true;
    const double reach = double{length_limit_} * 1.001;
    const VertexCells cells(polygon_.points(), polygon_.bbox(), reach);
    bool stopped = false;
    for (std::uint32_t a = 0; a < outline_.size() && !stopped; ++a) {
      cells.around(a, [&](std::uint32_t b) {
        if (stopped || b <= a) return;
        if (should_stop()) {
          stopped = true;
          return;
        }
        consider_pair(a, b, reach);
      });
    }
    return !stopped;
  }

  void consider_pair(std::uint32_t a, std::uint32_t b, double reach) {
    const Point pa = outline_.point(a);
    const Point pb = outline_.point(b);
    const double dx = double{pa.x} - pb.x;
    const double dy = double{pa.y} - pb.y;
    if (dx * dx + dy * dy > reach * reach) return;
    if (outline_.next(a) == b || outline_.next(b) == a) return;
    if (!outline_.leaves_towards(a, b) || !outline_.leaves_towards(b, a)) return;
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      const Edge segment = shortened_bridge(outline_.point(from), outline_.point(to));
      if (distance(segment.start, segment.end) > length_limit_) continue;
      if (outline_.crosses_nearby(segment, from) || outline_.crosses_nearby(segment, to)) continue;
      const std::size_t span = outline_.span(from, to);
      if (!(outline_.chain_area(from, to, span) < 0) && !(outline_.notch_area(from, to, span) < 0)) {
        continue;
      }
      if (outline_.crosses(segment)) continue;
      push(from, to, span);
    }
  }

  // 0 when an end is gone or the ends have become neighbours.
  std::size_t current_span(const Bridge& bridge) const {
    if (!outline_.alive(bridge.from) || !outline_.alive(bridge.to)) return 0;
    const std::size_t span = outline_.span(bridge.from, bridge.to);
    return span <= 1 || span + 1 >= outline_.count() ? 0 : span;
  }

  bool still_outside(std::uint32_t from, std::uint32_t to) const {
    return outline_.leaves_towards(from, to) && outline_.leaves_towards(to, from) &&
           !outline_.crosses(shortened_bridge(outline_.point(from), outline_.point(to)));
  }

  // Keeps a bridge that may not be closed now where it can come back from (or drops it when it
  // never can); false when it may be closed.
  bool set_aside(const Bridge& bridge, std::size_t span) {
    const double area = outline_.chain_area(bridge.from, bridge.to, span);
    if (area < 0) {
      if (-area <= area_limit()) return false;
      waiting_.push_back(bridge);
    } else if (outline_.notch_area(bridge.from, bridge.to, span) < 0) {
      parked_at_[bridge.to].push_back(bridge.from);
    }
    return true;
  }

  void close(std::uint32_t from, std::uint32_t to) {
    if (outline_.close(from, to)) rerank();
    // The chains ending just before `to` now end at `from`.
    for (const std::uint32_t start : parked_at_[to]) {
      const std::size_t span = current_span(Bridge{start, to});
      if (span != 0) push(start, to, span);
    }
    parked_at_[to].clear();
    recall_waiting();
  }

  double area_limit() const { return double{area_ratio_} * outline_.area(); }

  void push(std::uint32_t from, std::uint32_t to, std::size_t span) {
    heap_.push_back(Bridge{from, to, span, outline_.rank(from)});
    std::push_heap(heap_.begin(), heap_.end(), lower);
  }

  // The outline starts elsewhere once its first vertex is closed away: ties order anew.
  void rerank() {
    for (Bridge& bridge : heap_) bridge.rank = outline_.rank(bridge.from);
    std::make_heap(heap_.begin(), heap_.end(), lower);
  }

  // A closing grows the area, and with it the limit, and changes the chains around it: a
  // waiting bridge whose notch now fits, or whose chain lost its clockwise area, goes back
  // among the candidates to be sorted again.
  void recall_waiting() {
    std::erase_if(waiting_, [&](const Bridge& bridge) {
      const std::size_t span = current_span(bridge);
      if (span == 0) return true;
      const double area = outline_.chain_area(bridge.from, bridge.to, span);
      if (area < 0 && -area > area_limit()) return false;
      push(bridge.from, bridge.to, span);
      return true;
    });
  }

  // Polls from the first unit of work on.
  bool should_stop() { return work_++ % kWorkBetweenStopChecks == 0 && stop_requested(stop_); }

  const SimplePolygon& polygon_;
  ShrinkingOutline outline_;
  float length_limit_;
  float area_ratio_;
  const StopCheck& stop_;
  std::vector<Bridge> heap_;
  std::vector<Bridge> waiting_;
  std::vector<std::vector<std::uint32_t>> parked_at_;  // starts of parked bridges, by far end
  std::size_t work_ = 0;
};

}  // namespace

ClosedConcavities close_outside_concavities(const SimplePolygon& polygon,
                                            const NarrowConcavityCutoff& cutoff,
                                            const StopCheck& stop) {
  return BridgeSearch(polygon, cutoff, stop).run();
}

}  // namespace tivver::geometry::detail
