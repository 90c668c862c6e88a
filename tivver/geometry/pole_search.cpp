#include "tivver/geometry/pole_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tivver/geometry/detail/edge_hierarchy.hpp"
#include "tivver/geometry/detail/nearest_edge.hpp"
#include "tivver/geometry/detail/polygon_queries.hpp"
#include "tivver/geometry/detail/ray_rows.hpp"
#include "tivver/geometry/detail/ring_distance.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/fatal_error.hpp"

namespace tivver::geometry {

namespace detail {

// The edge index of one large outline, and its cells as measured so far.
struct PoleMemoState {
  struct Cell {
    float distance = 0;
    // What the cell's descendants may reach beyond its own distance (its half diagonal and the
    // rounding allowance), and the most any cell of its subtree can reach: the searches after
    // the one that measured it pass over subtrees that cannot beat their best circle.
    float spread = 0;
    float bound = std::numeric_limits<float>::infinity();
    std::uint32_t applied = 0;  // leading avoided circles the distance and usability include
    bool known = false;
    bool usable = false;
    bool leaf = false;  // never split: at the depth limit, or too small to split

    float signed_distance() const { return usable ? distance : -distance; }
  };
  const Point* points = nullptr;  // the outline the memo belongs to
  std::size_t count = 0;
  std::optional<NearestEdge> nearest;
  std::optional<EdgeHierarchy> edges;
  std::optional<RayRows> rows;
  std::vector<Circle> applied;
  std::array<std::vector<Cell>, kPoleSearchDepth + 1> levels;  // 2^l x 2^l cells at level l
  std::array<std::vector<std::uint32_t>, kPoleSearchDepth + 1> measured;  // indices of known cells

  Cell& cell(int level, std::uint32_t column, std::uint32_t row) {
    std::vector<Cell>& cells = levels[static_cast<std::size_t>(level)];
    const std::size_t side = std::size_t{1} << level;
    if (cells.empty()) cells.resize(side * side);
    return cells[std::size_t{row} * side + column];
  }

  // Each measured cell's bound from the deepest level up: its own distance, and for each child
  // the child's bound or, for a child never measured, the cell's distance plus its spread (the
  // search's own allowance for passing children over). Distances measured against fewer
  // circles only overstate, so the bounds hold for every later search too.
  void refresh_bounds() {
    for (int level = kPoleSearchDepth; level >= 0; --level) {
      const std::size_t side = std::size_t{1} << level;
      for (const std::uint32_t index : measured[static_cast<std::size_t>(level)]) {
        Cell& c = levels[static_cast<std::size_t>(level)][index];
        float bound = c.signed_distance();
        if (!c.leaf) {
          const float unmeasured = upward(c.signed_distance() + c.spread);
          const std::size_t column = index % side;
          const std::size_t row = index / side;
          const std::vector<Cell>& below = levels[static_cast<std::size_t>(level) + 1];
          for (std::size_t q = 0; q < 4; ++q) {
            const std::size_t child = (2 * row + q / 2) * (2 * side) + 2 * column + q % 2;
            const float reach = !below.empty() && below[child].known ? below[child].bound : unmeasured;
            bound = std::fmax(bound, reach);
          }
        }
        // A NaN never lets a subtree be passed over.
        c.bound = std::isnan(bound) ? std::numeric_limits<float>::infinity() : bound;
      }
    }
  }

  static float upward(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

  void forget_cells() {
    for (auto& level : levels) level.clear();
    for (auto& level : measured) level.clear();
  }
};

}  // namespace detail

PoleSearchMemo::PoleSearchMemo() : state_(std::make_unique<detail::PoleMemoState>()) {}
PoleSearchMemo::~PoleSearchMemo() = default;

namespace {

constexpr std::size_t kCellsBetweenStopChecks = 16;

// A cell of the subdivision: its rectangle and where it sits, level l holding 2^l x 2^l.
struct CellKey {
  int level = 0;
  std::uint32_t column = 0;
  std::uint32_t row = 0;
};

struct PoleCell {
  Rect rect;
  int depth = 0;
  float half_diagonal = 0;
  float distance = 0;  // from the centre to the boundary; negative when the centre is not usable
};

bool same_circle(const Circle& a, const Circle& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.radius == b.radius;
}

class PoleCellMaker {
 public:
  PoleCellMaker(std::span<const Point> points, const Rect& bbox, std::span<const Circle> avoid,
                detail::PoleMemoState* memo)
      : points_(points), bbox_(bbox), avoid_(avoid), memo_(memo) {}

  PoleCell make(const Rect& rect, int depth, const CellKey& key) const {
    const Point c = center(rect);
    float signed_distance = 0;
    if (memo_ == nullptr) {
      signed_distance = measure(c);
    } else {
      detail::PoleMemoState::Cell& cell = memo_->cell(key.level, key.column, key.row);
      if (!cell.known) {
        bool usable = true;
        cell.distance = measure_indexed(c, usable);
        cell.usable = usable;
        cell.known = true;
        const std::size_t side = std::size_t{1} << key.level;
        memo_->measured[static_cast<std::size_t>(key.level)].push_back(
            static_cast<std::uint32_t>(std::size_t{key.row} * side + key.column));
      } else {
        // The circles avoided since the cell was measured, in order, as the loop would.
        float d = cell.distance;
        bool usable = cell.usable;
        for (std::size_t i = cell.applied; i < avoid_.size(); ++i) apply_circle(avoid_[i], c, d, usable);
        cell.distance = d;
        cell.usable = usable;
      }
      cell.applied = static_cast<std::uint32_t>(avoid_.size());
      signed_distance = cell.usable ? cell.distance : -cell.distance;
    }
    return PoleCell{
        .rect = rect,
        .depth = depth,
        .half_diagonal = distance(Point{rect.x_min, rect.y_min}, Point{rect.x_max, rect.y_max}) * 0.5f,
        .distance = signed_distance,
    };
  }

 private:
  // One avoided circle against the centre c: a centre inside it is not usable, and its
  // boundary may lower d. A boundary clearly farther than d (by far more than the rounding of
  // the distance) cannot lower it: skipped without its square root. A NaN never compares
  // true, so it still reaches the check below.
  static void apply_circle(const Circle& circle, Point c, float& d, bool& usable) {
    const float squared = squared_distance(circle.center, c);
    if (circle.radius * circle.radius >= squared) usable = false;
    const double far = (double{d} + circle.radius) * (1.0 + 1e-5);
    if (double{squared} > far * far) return;
    const float to_circle = std::fabs(circle.radius - std::sqrt(squared));
    if (std::isnan(to_circle)) fatal_error("distance to an avoided pole is NaN");
    d = std::fmin(d, to_circle);
  }

  // Usable: clear of the avoided circles (found below) and inside the ring, which is only
  // asked for a centre clear of them. The minimum is taken on squares and rooted once, which
  // gives the same float as the minimum of the roots. Without any usable edge distance the
  // start value, the largest float, stays.
  float measure(Point c) const {
    bool usable = true;
    const float closest_squared = detail::min_squared_distance_to_ring(points_, c);
    float d = std::isinf(closest_squared) ? std::numeric_limits<float>::max() : std::sqrt(closest_squared);
    for (const Circle& circle : avoid_) apply_circle(circle, c, d, usable);
    usable = usable && detail::ring_contains_point(points_, bbox_, c);
    return usable ? d : -d;
  }

  // The same value through the index. The circles give their distances first; the edges
  // matter only where one comes nearer than all of them, and the index measures exactly those
  // (its distances are the kernel's). Returns the unsigned distance.
  float measure_indexed(Point c, bool& usable) const {
    float nearest_circle = std::numeric_limits<float>::infinity();
    for (const Circle& circle : avoid_) {
      const float to_circle = std::fabs(circle.radius - std::sqrt(squared_distance(circle.center, c)));
      nearest_circle = std::fmin(nearest_circle, to_circle);
    }
    const float closest_squared = memo_->nearest->min_squared_distance(c, double{nearest_circle});
    float d = std::isinf(closest_squared) ? std::numeric_limits<float>::max() : std::sqrt(closest_squared);
    for (const Circle& circle : avoid_) apply_circle(circle, c, d, usable);
    usable = usable && memo_->rows->contains(c);
    return d;
  }

  std::span<const Point> points_;
  const Rect& bbox_;
  std::span<const Circle> avoid_;
  detail::PoleMemoState* memo_;
};

// A cell whose centre rounds onto one of its bounds cannot be split in single precision; it
// ends the descent like the depth limit instead of stopping the engine. This only happens for
// a shape that is tiny compared with its distance from the origin.
bool splittable(const Rect& r) {
  const Point c = center(r);
  return r.x_min < c.x && c.x < r.x_max && r.y_min < c.y && c.y < r.y_max;
}

bool all_finite(std::span<const Point> points) {
  return std::all_of(points.begin(), points.end(),
                     [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// The memo's state ready for this outline and these circles, or nothing for an outline too
// small to be worth indexing.
detail::PoleMemoState* prepared(PoleSearchMemo* memo, std::span<const Point> points, const Rect& bbox,
                                const Rect& root, std::span<const Circle> avoid) {
  if (memo == nullptr || points.size() < kPoleIndexFrom || !all_finite(points)) return nullptr;
  detail::PoleMemoState& state = memo->state();
  if (state.points != points.data() || state.count != points.size()) {
    state.rows.reset();
    state.edges.reset();
    state.nearest.reset();
    state.points = points.data();
    state.count = points.size();
    const float reach = std::max({std::fabs(root.x_min), std::fabs(root.x_max), std::fabs(root.y_min),
                                  std::fabs(root.y_max)});
    state.nearest.emplace(points, bbox, reach);
    state.edges.emplace(points);
    state.rows.emplace(points, bbox, *state.edges);
    state.applied.clear();
    state.forget_cells();
  }
  const bool continues = avoid.size() >= state.applied.size() &&
                         std::equal(state.applied.begin(), state.applied.end(), avoid.begin(), same_circle);
  if (!continues) state.forget_cells();
  state.applied.assign(avoid.begin(), avoid.end());
  return &state;
}

std::expected<Circle, std::string> search(std::span<const Point> points, const Rect& bbox,
                                          std::span<const Circle> avoid, PoleSearchMemo* memo,
                                          const StopCheck& stop) {
  const Rect root = square_around(bbox);
  detail::PoleMemoState* state = prepared(memo, points, bbox, root, avoid);
  const PoleCellMaker maker(points, bbox, avoid, state);
  // Rounding allowance of the bound below: far above the few units in the last place by
  // which computed distances and cell centres stray, at the magnitude of the coordinates.
  const double magnitude = std::max({std::fabs(double{root.x_min}), std::fabs(double{root.x_max}),
                                     std::fabs(double{root.y_min}), std::fabs(double{root.y_max})});

  // First in, first out, read from `next`. A cell is measured when it is taken, not when it
  // is made: its signed distance differs from its parent's by at most the distance between
  // their centres (half the parent's half diagonal; the distance to the boundary is
  // 1-Lipschitz, and the sign only changes across the boundary), so a child can neither
  // beat the best circle nor be split once the best radius has reached its parent's distance
  // plus half diagonal. Such a child is passed over unmeasured; every other cell is measured
  // and decided exactly as before, so the result is the same.
  struct Queued {
    Rect rect;
    CellKey key;
    double bound = 0;  // at least the cell's distance plus its half diagonal
  };
  std::vector<Queued> queue;
  queue.push_back({root, {}, std::numeric_limits<double>::infinity()});
  std::optional<Circle> best;

  // A cell of a large outline costs a pass over its edges: the stop is polled every few.
  for (std::size_t next = 0; next < queue.size(); ++next) {
    if ((next + 1) % kCellsBetweenStopChecks == 0 && stop_requested(stop)) {
      return std::unexpected(std::string(kPoleSearchStoppedText));
    }
    const Queued taken = queue[next];
    if (taken.bound <= double{best ? best->radius : 0.0f}) continue;
    detail::PoleMemoState::Cell* remembered =
        state == nullptr ? nullptr : &state->cell(taken.key.level, taken.key.column, taken.key.row);
    // No cell of the subtree can beat the best circle: as if measured and not split.
    if (remembered != nullptr && remembered->known && remembered->bound <= (best ? best->radius : 0.0f)) continue;
    const int depth = kPoleSearchDepth - taken.key.level;
    const PoleCell cell = maker.make(taken.rect, depth, taken.key);
    if (cell.distance > (best ? best->radius : 0.0f)) {
      auto circle = Circle::try_new(center(cell.rect), cell.distance);
      if (!circle) fatal_error(circle.error());
      best = *circle;
    }
    const float best_radius = best ? best->radius : 0.0f;
    const bool leaf = cell.depth == 0 || !splittable(cell.rect);
    if (remembered != nullptr) {
      // The spread for any distance the cell may have later: its allowance grows with it.
      remembered->spread = detail::PoleMemoState::upward(static_cast<float>(
          double{cell.half_diagonal} +
          0x1p-18 * (magnitude + std::fabs(double{cell.distance}) + double{cell.half_diagonal})));
      remembered->leaf = leaf;
    }
    if (cell.distance + cell.half_diagonal > best_radius && !leaf) {
      const double reach = double{cell.distance} + double{cell.half_diagonal};
      const double allowance = 0x1p-18 * (magnitude + std::fabs(double{cell.distance}) +
                                          double{cell.half_diagonal});
      // NaN distances never pass a cell over.
      const double bound = std::isnan(reach) ? std::numeric_limits<double>::infinity() : reach + allowance;
      // quadrants(): upper right, upper left, lower left, lower right.
      const CellKey& k = taken.key;
      const CellKey children[4] = {{k.level + 1, 2 * k.column + 1, 2 * k.row + 1},
                                   {k.level + 1, 2 * k.column, 2 * k.row + 1},
                                   {k.level + 1, 2 * k.column, 2 * k.row},
                                   {k.level + 1, 2 * k.column + 1, 2 * k.row}};
      const auto parts = quadrants(cell.rect);
      for (std::size_t q = 0; q < 4; ++q) queue.push_back({parts[q], children[q], bound});
    }
  }

  if (state != nullptr) state->refresh_bounds();
  if (!best) {
    return std::unexpected("no pole found with " + std::to_string(kPoleSearchDepth) +
                           " levels of recursion. Please check the input shape: " +
                           points_debug_text(points));
  }
  return *best;
}

}  // namespace

std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid, const StopCheck& stop) {
  if (points.size() < kPoleIndexFrom) return search(points, bbox, avoid, nullptr, stop);
  PoleSearchMemo memo;
  return search(points, bbox, avoid, &memo, stop);
}

std::expected<Circle, std::string> pole_search(std::span<const Point> points, const Rect& bbox,
                                               std::span<const Circle> avoid, PoleSearchMemo& memo,
                                               const StopCheck& stop) {
  return search(points, bbox, avoid, &memo, stop);
}

std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid, const StopCheck& stop) {
  return pole_search(polygon.points(), polygon.bbox(), avoid, stop);
}

std::expected<Circle, std::string> pole_search(const SimplePolygon& polygon,
                                               std::span<const Circle> avoid, PoleSearchMemo& memo,
                                               const StopCheck& stop) {
  return pole_search(polygon.points(), polygon.bbox(), avoid, memo, stop);
}

}  // namespace tivver::geometry
