/*
 * Shrinks the outline in place, then hands it to SimplePolygon::try_new, whose result or error is
 * returned. The order matters: near-equal neighbours must be gone before the hash search for exact
 * repeats, which would otherwise refuse them.
 */
#include "tivver/geometry/import_simple_polygon.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_set>

#include "tivver/geometry/approx.hpp"

namespace tivver::geometry {

namespace {

bool approx_same_point(Point a, Point b) {
  return approx_eq(a.x, b.x) && approx_eq(a.y, b.y);
}

// Identical in value: 0.0 equals -0.0, and a NaN coordinate equals nothing.
bool has_identical_points(std::span<const Point> points) {
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(points.size());
  for (const Point& p : points) {
    if (std::isnan(p.x) || std::isnan(p.y)) continue;
    // Adding +0 turns -0 into +0 and changes nothing else.
    const std::uint64_t key = (std::uint64_t{std::bit_cast<std::uint32_t>(p.x + 0.0f)} << 32) |
                              std::bit_cast<std::uint32_t>(p.y + 0.0f);
    if (!seen.insert(key).second) return true;
  }
  return false;
}

}  // namespace

std::expected<SimplePolygon, std::string> import_simple_polygon(std::vector<Point> points,
                                                                const StopCheck& stop) {
  if (points.size() >= 2 && points.front() == points.back()) points.pop_back();

  const std::size_t n = points.size();
  std::vector<bool> marked(n, false);
  for (std::size_t j = 0; j < n; ++j) {
    // All marks are set before any vertex moves, so each test sees the original neighbours, the
    // last vertex wrapping round to the first. If every vertex is near its successor, none stays.
    marked[j] = approx_same_point(points[j], points[j + 1 == n ? 0 : j + 1]);
  }
  std::size_t kept = 0;
  for (std::size_t j = 0; j < n; ++j) {
    // kept never passes j, so no unread vertex is overwritten: marks 0, 1, 0 move vertex 2 to slot
    // 1.
    if (!marked[j]) points[kept++] = points[j];
  }
  points.resize(kept);

  if (has_identical_points(points)) {
    return std::unexpected(std::string("Simple polygon has non-consecutive duplicate vertices"));
  }
  return SimplePolygon::try_new(std::move(points), stop);
}

}  // namespace tivver::geometry
