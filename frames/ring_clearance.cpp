#include "frames/ring_clearance.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace brennholt::frames {
namespace {

// Steps are taken for a block of edges before the block is looked at: the same outcome as
// one step per edge, with the cancel flag read once per block.
constexpr std::size_t kBlock = 1024;

double squared_edge_distance(const Point& p, const Point& u, const Point& v) {
  const double ex = v.x - u.x;
  const double ey = v.y - u.y;
  double length2 = ex * ex + ey * ey;
  if (length2 == 0) length2 = 1;
  const double t = std::clamp(((p.x - u.x) * ex + (p.y - u.y) * ey) / length2, 0.0, 1.0);
  const double dx = p.x - u.x - t * ex;
  const double dy = p.y - u.y - t * ey;
  return dx * dx + dy * dy;
}

}  // namespace

FrameResult<bool> point_in_ring(const Point& p, const Ring& ring, FrameWorkBudget& budget) {
  const std::size_t n = ring.size();
  bool inside = false;
  for (std::size_t begin = 0; begin < n; begin += kBlock) {
    const std::size_t end = std::min(n, begin + kBlock);
    if (auto step = budget.tick(end - begin); !step) return std::unexpected(step.error());
    for (std::size_t i = begin; i < end; ++i) {
      const Point& a = ring[i];
      const Point& b = ring[i == 0 ? n - 1 : i - 1];
      if ((p.y < a.y) != (p.y < b.y)) {
        const double xc = (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
        if (p.x < xc) inside = !inside;
      }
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
