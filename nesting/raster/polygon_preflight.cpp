/*
 * Finds the first fault in a closed outline: an edge whose two ends coincide, or an edge that
 * meets another one not next to it. The entry point checks the coordinates, drops a repeated
 * closing point and computes a box per edge. It then searches through a grid of those boxes, or
 * pair by pair when the grid would hold too many entries. Both searches walk the edges in index
 * order and stop at the first edge with a hit, so they agree on the pair reported. A stop request
 * or rejected input comes back as an error string, while an empty optional means that no such edge
 * was found.
 */
#include "nesting/raster/polygon_preflight.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace brennholt::raster {
namespace {

constexpr double kEps = kPreflightTolerance;
// The grid of edge boxes holds at most this many entries per edge on average; outlines whose
// edges span more cells (long spokes across the whole outline) are compared pair by pair.
constexpr std::size_t kGridEntriesPerEdge = 16;
// Caps the columns and rows of long thin outlines. A box of 1,000,000 by 1 with 50 edges gives
// cells about 100 wide, hence 10,000 columns, cut to 4,096.
constexpr std::size_t kMaxGridSide = 4096;

using Answer = std::expected<std::optional<PreflightHit>, std::string>;

std::string stopped() { return std::string(kServiceStopped); }

// Twice the signed area of triangle pqr: the sign tells on which side of the line through p and q
// the point r lies, and zero means collinear. For (0,0), (4,0), (1,2) it is 4 × 2 − 0 × 1 = 8.
double orient(const PointPair& p, const PointPair& q, const PointPair& r) {
  return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

bool within_box(const PointPair& p, const PointPair& a, const PointPair& b) {
  return p.x >= std::min(a.x, b.x) - kEps && p.x <= std::max(a.x, b.x) + kEps && p.y >= std::min(a.y, b.y) - kEps &&
         p.y <= std::max(a.y, b.y) + kEps;
}

// Values within the tolerance count as neither side, which leaves touching ends to the second test
// in edges_meet.
bool strictly_apart(double u, double v) { return (u > kEps && v < -kEps) || (u < -kEps && v > kEps); }

bool same_point(const PointPair& a, const PointPair& b) {
  return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps;
}

// An edge's box, enlarged by the tolerance on its upper sides: two edges may meet only when
// these boxes overlap.
struct EdgeBox {
  double min_x, max_x, min_y, max_y;
};

bool boxes_overlap(const EdgeBox& a, const EdgeBox& b) {
  return a.max_x >= b.min_x && b.max_x >= a.min_x && a.max_y >= b.min_y && b.max_y >= a.min_y;
}

// Edge i runs from at(i) to at(i + 1); the modulo makes the last edge close the outline. The
// points are borrowed, and n must not be zero when at is called.
struct Ring {
  std::span<const PointPair> points;
  std::size_t n = 0;
  const PointPair& at(std::size_t i) const { return points[i % n]; }
};

// Edges in order; for each, every later non-adjacent edge, nearest index first.
Answer compare_all_pairs(const Ring& ring, const CancelFlag& stop) {
  const std::size_t n = ring.n;
  std::size_t steps = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (stop_requested(stop)) return std::unexpected(stopped());
    const PointPair& a = ring.at(i);
    const PointPair& b = ring.at(i + 1);
    // Tested before the edge's pairs, so a zero-length edge is reported as itself even if it also
    // touches a later edge.
    if (same_point(a, b)) return PreflightHit{i, i, true};
    for (std::size_t j = i + 2; j < n; ++j) {
      // The first and last edges share point 0 and would count as meeting, just like edges i and i
      // + 1.
      if (i == 0 && j == n - 1) continue;
      if (stop_due(steps++, stop)) return std::unexpected(stopped());
      if (edges_meet(a, b, ring.at(j), ring.at(j + 1))) return PreflightHit{i, j, false};
    }
  }
  if (stop_requested(stop)) return std::unexpected(stopped());
  return std::nullopt;
}

// The same answer through a uniform grid of the edge boxes: each edge meets only the later
// edges that share a cell with it, and the nearest of those that it meets is its hit.
class EdgeGrid {
 public:
  // Nothing when the edges would fill the grid with too many entries.
  static std::optional<EdgeGrid> build(const std::vector<EdgeBox>& boxes) {
    EdgeGrid grid;
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const EdgeBox& box : boxes) {
      min_x = std::min(min_x, box.min_x);
      max_x = std::max(max_x, box.max_x);
      min_y = std::min(min_y, box.min_y);
      max_y = std::max(max_y, box.max_y);
    }
    const std::size_t n = boxes.size();
    const double width = max_x - min_x, height = max_y - min_y;
    // Square cells, about two per edge over the outline's box.
    const double cell = std::sqrt(std::max(width * height, 1e-300) / (2.0 * static_cast<double>(n)));
    // A 10 by 10 box with 50 edges gives cells of side 1, so 10 columns and 10 rows.
    auto side = [&](double extent) {
      const double cells = cell > 0 ? std::ceil(extent / cell) : 1.0;
      return static_cast<std::size_t>(std::clamp(cells, 1.0, static_cast<double>(kMaxGridSide)));
    };
    grid.columns_ = side(width);
    grid.rows_ = side(height);
    grid.origin_x_ = min_x;
    grid.origin_y_ = min_y;
    // Taken from the clamped cell count, so a capped grid gets wider cells and still covers the
    // outline.
    grid.scale_x_ = width > 0 ? static_cast<double>(grid.columns_) / width : 0.0;
    grid.scale_y_ = height > 0 ? static_cast<double>(grid.rows_) / height : 0.0;

    // Counts go one slot ahead, so the running sum leaves each cell's first entry in its own slot
    // and its end in the next. Counts 2, 0, 3 become 0, 2, 2, 5.
    grid.starts_.assign(grid.columns_ * grid.rows_ + 1, 0);
    std::size_t entries = 0;
    for (const EdgeBox& box : boxes) {
      const Span span = grid.span_of(box);
      entries += (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1);
      // Checked before the cells are marked, so one edge spanning a huge area costs no marking
      // loop. With 100 edges the limit is 2,624 entries.
      if (entries > kGridEntriesPerEdge * n + 1024) return std::nullopt;
      for (std::size_t y = span.y0; y <= span.y1; ++y)
        for (std::size_t x = span.x0; x <= span.x1; ++x) ++grid.starts_[y * grid.columns_ + x + 1];
    }
    for (std::size_t c = 1; c < grid.starts_.size(); ++c) grid.starts_[c] += grid.starts_[c - 1];
    grid.edges_.resize(entries);
    // Write positions advance in this copy, because lookups still need starts_ unchanged.
    std::vector<std::size_t> fill(grid.starts_.begin(), grid.starts_.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {  // in edge order, so every cell lists its edges ascending
      const Span span = grid.span_of(boxes[i]);
      for (std::size_t y = span.y0; y <= span.y1; ++y)
        for (std::size_t x = span.x0; x <= span.x1; ++x)
          grid.edges_[fill[y * grid.columns_ + x]++] = static_cast<std::uint32_t>(i);
    }
    return grid;
  }

  Answer find_first_hit(const Ring& ring, const std::vector<EdgeBox>& boxes, const CancelFlag& stop) const {
    const std::size_t n = ring.n;
    // Holds the last edge i that was compared with j, so a pair sharing several cells is tested
    // once and nothing needs clearing between edges.
    std::vector<std::uint32_t> seen_by(n, std::numeric_limits<std::uint32_t>::max());
    std::size_t steps = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (stop_requested(stop)) return std::unexpected(stopped());
      const PointPair& a = ring.at(i);
      const PointPair& b = ring.at(i + 1);
      if (same_point(a, b)) return PreflightHit{i, i, true};
      std::size_t first = n;
      const Span span = span_of(boxes[i]);
      for (std::size_t y = span.y0; y <= span.y1; ++y)
        for (std::size_t x = span.x0; x <= span.x1; ++x) {
          const std::size_t cell = y * columns_ + x;
          const auto begin = edges_.begin() + static_cast<std::ptrdiff_t>(starts_[cell]);
          const auto end = edges_.begin() + static_cast<std::ptrdiff_t>(starts_[cell + 1]);
          // Skips the edge itself, its next neighbour and earlier edges, whose pairs with i were
          // handled on their own turn.
          for (auto it = std::upper_bound(begin, end, static_cast<std::uint32_t>(i + 1)); it != end; ++it) {
            const std::size_t j = *it;
            if (j >= first) break;
            if (seen_by[j] == i || (i == 0 && j == n - 1)) continue;
            seen_by[j] = static_cast<std::uint32_t>(i);
            if (stop_due(steps++, stop)) return std::unexpected(stopped());
            // Cells are not visited in edge order, so a hit only lowers the bound and the
            // remaining cells must still be searched.
            if (boxes_overlap(boxes[i], boxes[j]) && edges_meet(a, b, ring.at(j), ring.at(j + 1))) first = j;
          }
        }
      if (first < n) return PreflightHit{i, first, false};
    }
    if (stop_requested(stop)) return std::unexpected(stopped());
    return std::nullopt;
  }

 private:
  struct Span {
    std::size_t x0, x1, y0, y1;
  };

  // The clamp keeps a value on the far border in the last cell: 10 on a width of 10 with 10
  // columns gives 9. The index never falls as the value grows, so overlapping boxes share a cell.
  std::size_t cell_index(double value, double origin, double scale, std::size_t cells) const {
    const double at = std::floor((value - origin) * scale);
    return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(cells - 1)));
  }
  Span span_of(const EdgeBox& box) const {
    return {cell_index(box.min_x, origin_x_, scale_x_, columns_), cell_index(box.max_x, origin_x_, scale_x_, columns_),
            cell_index(box.min_y, origin_y_, scale_y_, rows_), cell_index(box.max_y, origin_y_, scale_y_, rows_)};
  }

  std::size_t columns_ = 1, rows_ = 1;
  double origin_x_ = 0, origin_y_ = 0, scale_x_ = 0, scale_y_ = 0;
  std::vector<std::size_t> starts_;   // per cell, its first entry
  std::vector<std::uint32_t> edges_;  // edge indices, ascending within each cell
};

}  // namespace

// Touching counts as meeting. For (0,0)–(4,0) and (2,0)–(2,3) the first two orientations are 0 and
// 12, so the crossing test fails, but (2,0) lies on the first edge. Collinear overlaps are caught
// the same way, through an end inside the other edge's box.
bool edges_meet(const PointPair& a, const PointPair& b, const PointPair& c, const PointPair& d) {
  if (std::max(a.x, b.x) + kEps < std::min(c.x, d.x) || std::max(c.x, d.x) + kEps < std::min(a.x, b.x) ||
      std::max(a.y, b.y) + kEps < std::min(c.y, d.y) || std::max(c.y, d.y) + kEps < std::min(a.y, b.y))
    return false;
  const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (strictly_apart(o1, o2) && strictly_apart(o3, o4)) return true;
  return (std::fabs(o1) <= kEps && within_box(c, a, b)) || (std::fabs(o2) <= kEps && within_box(d, a, b)) ||
         (std::fabs(o3) <= kEps && within_box(a, c, d)) || (std::fabs(o4) <= kEps && within_box(b, c, d));
}

Answer preflight_polygon(std::span<const PointPair> points, const CancelFlag& stop) {
  if (stop_requested(stop)) return std::unexpected(stopped());
  if (points.size() > kMaxPreflightPoints) return std::unexpected(std::string(kPreflightPointLimit));
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (stop_due(i, stop)) return std::unexpected(stopped());
    const PointPair& p = points[i];
    // Written as negated comparisons so that NaN is rejected too.
    if (!(std::fabs(p.x) <= kMaxPreflightCoordinate) || !(std::fabs(p.y) <= kMaxPreflightCoordinate))
      return std::unexpected(std::string(kInvalidPreflightCoordinate));
  }
  if (points.size() < 2) return std::nullopt;
  Ring ring{points, points.size()};
  // Otherwise the closing edge would have zero length and be reported. Only the tail is cut, so
  // hit indices still match the caller's points.
  if (same_point(points.front(), points.back())) --ring.n;
  if (ring.n <= 2) return std::nullopt;
  ring.points = points.first(ring.n);

  std::vector<EdgeBox> boxes(ring.n);
  for (std::size_t i = 0; i < ring.n; ++i) {
    const PointPair& a = ring.at(i);
    const PointPair& b = ring.at(i + 1);
    // Only the upper sides grow, so the boxes accept gaps up to one tolerance, the same limit as
    // the early exit in edges_meet.
    boxes[i] = {std::min(a.x, b.x), std::max(a.x, b.x) + kEps, std::min(a.y, b.y), std::max(a.y, b.y) + kEps};
  }
  if (auto grid = EdgeGrid::build(boxes)) return grid->find_first_hit(ring, boxes, stop);
  return compare_all_pairs(ring, stop);
}

}  // namespace brennholt::raster
