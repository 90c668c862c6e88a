#pragma once
// Greedy choice of piers: segments inside the polygon that reach the parts its fail-fast poles
// leave uncovered.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry::detail {

// Rays through the polygon's square box at 90 angles (0 to 178 degrees) and 200 offsets,
// clipped to the polygon: every piece in ray order.
std::vector<Edge> pier_candidates(const SimplePolygon& polygon);

// Chooses `count` piers among the candidates, each time the one that most lowers the summed
// squared distance of a grid of sample points (inside the polygon, outside the poles) to the
// nearest pier or pole. Error "no ray found" when there is no candidate.
std::expected<std::vector<Edge>, std::string> choose_piers(const SimplePolygon& polygon,
                                                           std::span<const Circle> poles,
                                                           std::uint64_t count);

}  // namespace tivver::geometry::detail
