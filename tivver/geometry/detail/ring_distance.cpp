#include "tivver/geometry/detail/ring_distance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace tivver::geometry::detail {

namespace {

// One register of single-precision lanes for the processor level being built: eight with AVX,
// four with baseline SSE2 (wider vectors there fall back to slow element-wise code).
#if defined(__AVX__)
constexpr std::size_t kLanes = 8;
#else
constexpr std::size_t kLanes = 4;
#endif
using Floats = float __attribute__((vector_size(kLanes * sizeof(float))));
using Mask = int __attribute__((vector_size(kLanes * sizeof(int))));

}  // namespace

float edge_squared_distance(Point a, Point b, Point p) {
  const float lx = b.x - a.x;
  const float ly = b.y - a.y;
  const float q = lx * lx + ly * ly;
  if (q == 0.0f) return squared_distance(p, a);
  const float t = ((p.x - a.x) * lx + (p.y - a.y) * ly) / q;
  const Point closest = t < 0.0f ? a : (t > 1.0f ? b : Point{a.x + lx * t, a.y + ly * t});
  return squared_distance(p, closest);
}

float min_squared_distance_to_ring(std::span<const Point> points, Point p) {
  const std::size_t n = points.size();
  // One running minimum per lane; the minimum is exact, so combining the lanes in any order
  // gives the same value as one pass in edge order. `d < m` never takes a NaN.
  Floats lane_min = Floats{} + std::numeric_limits<float>::infinity();
  const Floats px = Floats{} + p.x;
  const Floats py = Floats{} + p.y;
  std::size_t i = 0;
  for (; i + kLanes < n; i += kLanes) {
    Floats ax, ay, bx, by;
    for (std::size_t j = 0; j < kLanes; ++j) {
      ax[j] = points[i + j].x;
      ay[j] = points[i + j].y;
      bx[j] = points[i + j + 1].x;
      by[j] = points[i + j + 1].y;
    }
    // The scalar branches as lane selects, giving the same floats: when q is zero the start
    // is taken whatever t is; a NaN t otherwise stays NaN.
    const Floats lx = bx - ax;
    const Floats ly = by - ay;
    const Floats q = lx * lx + ly * ly;
    const Floats t = ((px - ax) * lx + (py - ay) * ly) / q;
    Floats cx = ax + lx * t;
    Floats cy = ay + ly * t;
    const Mask past_end = t > 1.0f;
    cx = past_end ? bx : cx;
    cy = past_end ? by : cy;
    const Mask at_start = (q == 0.0f) | (t < 0.0f);
    cx = at_start ? ax : cx;
    cy = at_start ? ay : cy;
    const Floats dx = px - cx;
    const Floats dy = py - cy;
    const Floats d = dx * dx + dy * dy;
    lane_min = d < lane_min ? d : lane_min;
  }
  float smallest = std::numeric_limits<float>::infinity();
  for (; i < n; ++i) {
    const float d = edge_squared_distance(points[i], points[i + 1 == n ? 0 : i + 1], p);
    smallest = d < smallest ? d : smallest;
  }
  for (std::size_t j = 0; j < kLanes; ++j) smallest = lane_min[j] < smallest ? lane_min[j] : smallest;
  return smallest;
}

namespace {

// Below this many points every pair is measured; above it, blocks of points whose bounding
// box lies too close to every point of the pair's other end are skipped.
constexpr std::size_t kPrunedFrom = 4096;
constexpr std::size_t kBlock = 64;
constexpr std::size_t kBlocksPerGroup = 64;

// The pairs (i, j), i < j < end, measured as one pass over all pairs measures them: lanes of
// kLanes from i + 1, element by element for the rest; `take(j)` answers whether the point j
// may be skipped. Keeping each pair in the lane or the element form of that pass keeps its
// float exactly (the two forms may round differently once multiply-adds are fused).
struct PairMaximum {
  Floats lane_max = Floats{};
  Mask lane_nan = Mask{};
  float largest = 0.0f;
  bool nan = false;

  void lanes(Point a, const Point* b) {
    const Floats ax = Floats{} + a.x;
    const Floats ay = Floats{} + a.y;
    Floats bx, by;
    for (std::size_t k = 0; k < kLanes; ++k) {
      bx[k] = b[k].x;
      by[k] = b[k].y;
    }
    const Floats dx = ax - bx;
    const Floats dy = ay - by;
    const Floats d = dx * dx + dy * dy;
    lane_nan |= d != d;
    lane_max = d > lane_max ? d : lane_max;
  }

  void single(Point a, Point b) {
    const float d = squared_distance(a, b);
    nan |= std::isnan(d);
    largest = d > largest ? d : largest;
  }

  float result() const {
    // The maximum is exact, so the lanes combine in any order to the one-pass value.
    bool any_nan = nan;
    float value = largest;
    for (std::size_t k = 0; k < kLanes; ++k) {
      any_nan |= lane_nan[k] != 0;
      value = lane_max[k] > value ? lane_max[k] : value;
    }
    return any_nan ? std::numeric_limits<float>::quiet_NaN() : value;
  }
};

struct BlockBox {
  double x_min, x_max, y_min, y_max;
};

BlockBox box_of(std::span<const Point> points, std::size_t from, std::size_t to) {
  BlockBox box{points[from].x, points[from].x, points[from].y, points[from].y};
  for (std::size_t j = from + 1; j < to; ++j) {
    box.x_min = std::min(box.x_min, double{points[j].x});
    box.x_max = std::max(box.x_max, double{points[j].x});
    box.y_min = std::min(box.y_min, double{points[j].y});
    box.y_max = std::max(box.y_max, double{points[j].y});
  }
  return box;
}

// The largest exact squared distance from a to the box, enlarged beyond what the rounding of
// a float squared distance can add (a few units in the last place).
double farthest_squared(Point a, const BlockBox& box) {
  const double dx = std::max(std::fabs(a.x - box.x_min), std::fabs(a.x - box.x_max));
  const double dy = std::max(std::fabs(a.y - box.y_min), std::fabs(a.y - box.y_max));
  return (dx * dx + dy * dy) * (1.0 + 1e-6);
}

bool all_finite(std::span<const Point> points) {
  return std::all_of(points.begin(), points.end(),
                     [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace

float max_squared_distance_between(std::span<const Point> points) {
  const std::size_t n = points.size();
  PairMaximum maximum;
  if (n < kPrunedFrom || !all_finite(points)) {
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t j = i + 1;
      for (; j + kLanes <= n; j += kLanes) maximum.lanes(points[i], &points[j]);
      for (; j < n; ++j) maximum.single(points[i], points[j]);
    }
    return maximum.result();
  }

  // Blocks of consecutive points and groups of blocks, with their boxes. A block whose
  // farthest corner from a point is nearer than the largest distance so far holds no pair of
  // that point that could raise the maximum, so its pairs are left out; the lanes of the full
  // pass that fall in measured blocks are measured exactly as that pass measures them.
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  const std::size_t groups = (blocks + kBlocksPerGroup - 1) / kBlocksPerGroup;
  std::vector<BlockBox> block_box(blocks);
  std::vector<BlockBox> group_box(groups);
  for (std::size_t b = 0; b < blocks; ++b) block_box[b] = box_of(points, b * kBlock, std::min(n, (b + 1) * kBlock));
  for (std::size_t g = 0; g < groups; ++g) {
    group_box[g] = box_of(points, g * kBlock * kBlocksPerGroup, std::min(n, (g + 1) * kBlock * kBlocksPerGroup));
  }
  // A first maximum from the points half the list apart (across a convex hull), only for
  // the pruning: the measured pairs alone make the result.
  double threshold = 0.0;
  for (std::size_t i = 0; i < n / 2; ++i) {
    threshold = std::max(threshold, double{squared_distance(points[i], points[i + n / 2])});
  }
  threshold *= 1.0 - 1e-6;

  std::vector<std::size_t> wanted;  // blocks whose pairs with point i are measured, ascending
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Point a = points[i];
    const double bar = std::max(threshold, double{maximum.result()});
    const std::size_t base = i + 1;
    const std::size_t first_block = base / kBlock;
    wanted.clear();
    for (std::size_t g = first_block / kBlocksPerGroup; g < groups; ++g) {
      if (farthest_squared(a, group_box[g]) < bar) continue;
      const std::size_t last = std::min(blocks, (g + 1) * kBlocksPerGroup);
      for (std::size_t b = std::max(first_block, g * kBlocksPerGroup); b < last; ++b) {
        if (farthest_squared(a, block_box[b]) >= bar) wanted.push_back(b);
      }
    }
    // The full pass's lanes start at i + 1; every lane that touches a wanted block is
    // measured once, and the element-wise rest within wanted blocks.
    const std::size_t lane_end = base + (n - base) / kLanes * kLanes;
    std::size_t next_lane = base;
    for (const std::size_t b : wanted) {
      const std::size_t block_start = b * kBlock;
      const std::size_t block_end = std::min(n, block_start + kBlock);
      // The first lane reaching into the block: j + kLanes > block_start.
      std::size_t j = base;
      if (block_start + 1 > base + kLanes) j += (block_start + 1 - kLanes - base + kLanes - 1) / kLanes * kLanes;
      j = std::max(j, next_lane);
      for (; j < lane_end && j < block_end; j += kLanes) maximum.lanes(a, &points[j]);
      next_lane = std::max(next_lane, j);
      for (std::size_t k = std::max({lane_end, block_start, base}); k < block_end; ++k) {
        maximum.single(a, points[k]);
      }
    }
  }
  return maximum.result();
}

}  // namespace tivver::geometry::detail
