#pragma once
// The first pair of non-adjacent edges of a vertex ring that touch or cross.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "tivver/geometry/point.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry::detail {

// The lexicographically smallest pair (i, j), i < j, of non-adjacent edges for which
// collides_with holds: the pair that a scan of all pairs in order would report first. A sweep
// over the edges' x extents limits the tests to pairs whose boxes meet, so ordinary outlines
// cost O(n log n) instead of O(n^2). Dense outlines with long edges still meet many boxes,
// so the sweep polls `stop`; when it fires the answer means nothing and the caller must
// look at the stop itself.
std::optional<std::pair<std::size_t, std::size_t>> first_crossing_edges(
    std::span<const Point> points, const StopCheck& stop = {});

}  // namespace tivver::geometry::detail
