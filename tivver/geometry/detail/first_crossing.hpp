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
// collides_with holds: the pair that a scan of all pairs in order would report first. Large
// rings are first given to certainly_no_crossing, whose proof answers "none" in O(n log n)
// however dense the outline. Otherwise a sweep over the edges' x extents limits the tests to
// pairs whose boxes meet, so ordinary outlines cost O(n log n) instead of O(n^2); dense
// outlines with long edges still meet many boxes, so that sweep polls `stop`; when it fires
// the answer means nothing and the caller must look at the stop itself.
std::optional<std::pair<std::size_t, std::size_t>> first_crossing_edges(
    std::span<const Point> points, const StopCheck& stop = {});

}  // namespace tivver::geometry::detail
