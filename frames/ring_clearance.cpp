#include "frames/ring_clearance.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace brennholt::frames {
namespace {

// Steps are taken for a block of edges before the block is looked at: the same outcome as
// one step per edge, with the cancel flag read once per block.
constexpr std::size_t kBlock = 1024;

}  // namespace

FrameResult<bool> point_in_ring(const Point& p, const Ring& ring, FrameWorkBudget& budget) {
  const std::size_t n = ring.size();
  bool inside = false;
  for (std::size_t begin = 0; begin < n; begin += kBlock) {
    const std::size_t end = std::min(n, begin + kBlock);
    if (auto step = budget.tick(end - begin); !step) return std::unexpected(step.error());
    for (std::size_t i = begin; i < end; ++i) {
      if (edge_crosses_ray(p, ring[i == 0 ? n - 1 : i - 1], ring[i])) inside = !inside;
    }
  }
  return inside;
}

FrameResult<double> ring_clearance(const Point& p, std::span<const Ring> rings, FrameWorkBudget& budget) {
  for (std::size_t r = 0; r < rings.size(); ++r) {
    auto inside = point_in_ring(p, rings[r], budget);
    if (!inside) return std::unexpected(inside.error());
    // Outside the outline, or inside a hole.
    if (*inside != (r == 0)) return -1.0;
  }
  double nearest2 = std::numeric_limits<double>::infinity();
  for (const Ring& ring : rings) {
    const std::size_t n = ring.size();
    for (std::size_t begin = 0; begin < n; begin += kBlock) {
      const std::size_t end = std::min(n, begin + kBlock);
      if (auto step = budget.tick(end - begin); !step) return std::unexpected(step.error());
      // Edge k joins point k − 1 to point k; the first edge is the closing one.
      for (std::size_t k = begin; k < end; ++k)
        nearest2 = std::min(nearest2, squared_edge_distance(p, ring[k == 0 ? n - 1 : k - 1], ring[k]));
    }
  }
  return std::sqrt(nearest2);
}

}  // namespace brennholt::frames
