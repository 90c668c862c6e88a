#include "frames/letter_index.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "frames/ring_clearance.hpp"

namespace brennholt::frames {
namespace {

// Cells are made larger until the lists hold at most this many entries per edge (long edges
// are listed in every cell of their box), and the grid has at most this many cells per edge.
constexpr std::size_t kEntriesPerEdge = 8;
constexpr std::size_t kCellsPerEdge = 4;
constexpr std::size_t kSlack = 64;
// Relative rounding allowance of the cell arithmetic, far above the error of a double.
constexpr double kRounding = 1e-9;

struct Range {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
};

// Lists the edges of `box_cells` (edge → its first and last cell on each axis) per cell of a
// grid `columns` wide and `rows` high; false when the lists would exceed their bound.
template <class BoxCells>
bool fill_cells(std::size_t first, std::size_t count, std::size_t columns, std::size_t rows, BoxCells box_cells,
                std::vector<std::uint32_t>& start, std::vector<std::uint32_t>& edges) {
  const std::size_t bound = kEntriesPerEdge * count + kSlack;
  if (columns * rows > kCellsPerEdge * count + kSlack) return false;
  start.assign(columns * rows + 1, 0);
  std::size_t entries = 0;
  for (std::size_t e = first; e < first + count; ++e) {
    const auto [x0, x1, y0, y1] = box_cells(e);
    entries += (x1 - x0 + 1) * (y1 - y0 + 1);
    if (entries > bound) return false;
    for (std::size_t y = y0; y <= y1; ++y)
      for (std::size_t x = x0; x <= x1; ++x) ++start[y * columns + x + 1];
  }
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  edges.assign(entries, 0);
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t e = first; e < first + count; ++e) {
    const auto [x0, x1, y0, y1] = box_cells(e);
    for (std::size_t y = y0; y <= y1; ++y)
      for (std::size_t x = x0; x <= x1; ++x) edges[next[y * columns + x]++] = static_cast<std::uint32_t>(e);
  }
  return true;
}

// An axis of cells `size` long from `range.lo`, enough to hold `range.hi`.
LetterIndex::Axis axis_over(const Range& range, double size) {
  LetterIndex::Axis axis{range.lo, size, 1};
  axis.count = static_cast<std::size_t>(std::floor((range.hi - range.lo) / size)) + 1;
  return axis;
}

}  // namespace

std::size_t LetterIndex::Axis::cell(double v) const {
  const double c = std::floor((v - origin) / size);
  if (!(c > 0)) return 0;
  if (c >= static_cast<double>(count - 1)) return count - 1;
  return static_cast<std::size_t>(c);
}

LetterIndex::LetterIndex(std::span<const Ring> rings) {
  for (const Ring& ring : rings) {
    RingBands& bands = rings_.emplace_back();
    bands.first_edge = edges_.size();
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) edges_.push_back({ring[k == 0 ? n - 1 : k - 1], ring[k]});
  }
  for (std::size_t r = 0; r < rings_.size(); ++r) {
    const std::size_t end = r + 1 < rings_.size() ? rings_[r + 1].first_edge : edges_.size();
    index_bands(rings_[r], end - rings_[r].first_edge);
  }
  index_grid();
  seen_.assign(edges_.size(), 0);
}

void LetterIndex::index_bands(RingBands& ring, std::size_t edge_count) {
  Range y;
  for (std::size_t e = ring.first_edge; e < ring.first_edge + edge_count; ++e) y.add(edges_[e].to.y);
  if (edge_count == 0) return;
  ring.y_min = y.lo;
  ring.y_max = y.hi;
  const double height = y.hi - y.lo;
  double size = height / static_cast<double>(std::max<std::size_t>(1, edge_count / 2));
  if (!(size > 0)) size = 1;
  for (;; size *= 2) {
    ring.bands = axis_over(y, size);
    const Axis& bands = ring.bands;
    auto box_cells = [&](std::size_t e) {
      const Edge& edge = edges_[e];
      return std::array<std::size_t, 4>{0, 0, bands.cell(std::min(edge.from.y, edge.to.y)),
                                        bands.cell(std::max(edge.from.y, edge.to.y))};
    };
    if (fill_cells(ring.first_edge, edge_count, 1, bands.count, box_cells, ring.cells.start, ring.cells.edges)) return;
  }
}

void LetterIndex::index_grid() {
  Range x, y;
  for (const Edge& edge : edges_) x.add(edge.to.x), y.add(edge.to.y);
  if (edges_.empty()) {
    grid_.start.assign(2, 0);
    return;
  }
  const double width = x.hi - x.lo;
  const double height = y.hi - y.lo;
  const auto n = static_cast<double>(edges_.size());
  double size = std::max(std::sqrt(width * height / n), std::max(width, height) / n);
  if (!(size > 0)) size = 1;
  for (;; size *= 2) {
    grid_x_ = axis_over(x, size);
    grid_y_ = axis_over(y, size);
    auto box_cells = [&](std::size_t e) {
      const Edge& edge = edges_[e];
      return std::array<std::size_t, 4>{
          grid_x_.cell(std::min(edge.from.x, edge.to.x)), grid_x_.cell(std::max(edge.from.x, edge.to.x)),
          grid_y_.cell(std::min(edge.from.y, edge.to.y)), grid_y_.cell(std::max(edge.from.y, edge.to.y))};
    };
    if (fill_cells(0, edges_.size(), grid_x_.count, grid_y_.count, box_cells, grid_.start, grid_.edges)) break;
  }
  const double reach = std::max({std::fabs(x.lo), std::fabs(x.hi), std::fabs(y.lo), std::fabs(y.hi), size});
  tolerance_ = kRounding * (reach + 1);
}

FrameResult<bool> LetterIndex::point_in_ring(const Point& p, std::size_t ring, FrameWorkBudget& budget) const {
  const RingBands& bands = rings_[ring];
  // Outside the ring's y range no edge has one end above and one below the point.
  if (bands.cells.edges.empty() || !(p.y >= bands.y_min && p.y < bands.y_max)) return false;
  const std::size_t band = bands.bands.cell(p.y);
  const std::uint32_t from = bands.cells.start[band];
  const std::uint32_t to = bands.cells.start[band + 1];
  if (auto step = budget.tick(to - from); !step) return std::unexpected(step.error());
  bool inside = false;
  for (std::uint32_t i = from; i < to; ++i) {
    const Edge& edge = edges_[bands.cells.edges[i]];
    if (edge_crosses_ray(p, edge.from, edge.to)) inside = !inside;
  }
  return inside;
}

FrameStatus LetterIndex::visit_cell(std::size_t cell, const Point& p, double& nearest2,
                                    FrameWorkBudget& budget) const {
  const std::uint32_t from = grid_.start[cell];
  const std::uint32_t to = grid_.start[cell + 1];
  std::uint64_t fresh = 0;
  for (std::uint32_t i = from; i < to; ++i) fresh += seen_[grid_.edges[i]] != query_;
  if (fresh == 0) return {};
  if (auto step = budget.tick(fresh); !step) return step;
  for (std::uint32_t i = from; i < to; ++i) {
    const std::uint32_t e = grid_.edges[i];
    if (seen_[e] == query_) continue;
    seen_[e] = query_;
    nearest2 = std::min(nearest2, squared_edge_distance(p, edges_[e].from, edges_[e].to));
  }
  return {};
}

FrameResult<double> LetterIndex::clearance(const Point& p, FrameWorkBudget& budget) const {
  for (std::size_t r = 0; r < rings_.size(); ++r) {
    auto inside = point_in_ring(p, r, budget);
    if (!inside) return std::unexpected(inside.error());
    // Outside the outline, or inside a hole.
    if (*inside != (r == 0)) return -1.0;
  }
  if (++query_ == 0) {
    std::ranges::fill(seen_, 0);
    query_ = 1;
  }
  // The point's cell, or the nearest cell of the grid: either way every cell k rings of cells
  // away lies at least (k − 1) cells from the point.
  const auto cx = static_cast<std::int64_t>(grid_x_.cell(p.x));
  const auto cy = static_cast<std::int64_t>(grid_y_.cell(p.y));
  const auto columns = static_cast<std::int64_t>(grid_x_.count);
  const auto rows = static_cast<std::int64_t>(grid_y_.count);
  const std::int64_t last_ring = std::max({cx, columns - 1 - cx, cy, rows - 1 - cy});
  const double allowance = tolerance_ + kRounding * (std::fabs(p.x) + std::fabs(p.y));
  double nearest2 = std::numeric_limits<double>::infinity();
  for (std::int64_t k = 0; k <= last_ring; ++k) {
    // Every edge not yet visited lies in cells at least k rings away, so at least k − 1 cells
    // from the point: once the nearest edge found is nearer, the rest cannot be the nearest.
    const double unvisited = static_cast<double>(k - 1) * grid_x_.size;
    if (k > 0 && std::sqrt(nearest2) + allowance < unvisited) break;
    auto visit = [&](std::int64_t x, std::int64_t y) -> FrameStatus {
      if (x < 0 || x >= columns || y < 0 || y >= rows) return {};
      return visit_cell(static_cast<std::size_t>(y * columns + x), p, nearest2, budget);
    };
    // The ring's top and bottom rows whole, then its two side columns between them.
    for (std::int64_t y : {cy - k, cy + k}) {
      for (std::int64_t x = std::max<std::int64_t>(0, cx - k); x <= std::min(columns - 1, cx + k); ++x)
        if (auto visited = visit(x, y); !visited) return std::unexpected(visited.error());
      if (k == 0) break;
    }
    for (std::int64_t y = std::max<std::int64_t>(0, cy - k + 1); y <= std::min(rows - 1, cy + k - 1); ++y)
      for (std::int64_t x : {cx - k, cx + k})
        if (auto visited = visit(x, y); !visited) return std::unexpected(visited.error());
  }
  return std::sqrt(nearest2);
}

}  // namespace brennholt::frames
