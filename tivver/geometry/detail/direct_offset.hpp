#pragma once
// The offset of a large ring without a polygon union, for outlines of many concave corners.
// Clipper's offset joins the offset edges of every concave corner through the vertex and then
// unions away the little loop this leaves; with thousands of such loops the union's
// bookkeeping grows with the square of their number (a 50,000-vertex star took 6 s, one of
// 200,000 vertices minutes), whatever the distance. Where the loops are all that the union
// would remove, each concave corner is simply the crossing of its two offset edges.

#include <optional>
#include <span>
#include <vector>

#include "tivver/geometry/polygon_buffer.hpp"

namespace tivver::geometry::detail {

// The ring (counter-clockwise, no closing repeat, no two equal consecutive points) offset by
// `distance` with Clipper's joins: a convex corner is mitred up to kSharpMiterLimit distances
// and squared off beyond it, a corner within Clipper's collinearity allowance at `grid_scale`
// (Clipper's units per model unit) keeps the first edge's offset point. Nothing when a concave
// corner's crossing does not lie on both of its offset edges, or when two edges of the
// finished ring, rounded to single precision, touch or cross (the polygon construction's own
// test): the union then has more to do, and the caller leaves the ring to it.
std::optional<std::vector<DPoint>> direct_offset_ring(std::span<const DPoint> ring, double distance,
                                                      double grid_scale);

}  // namespace tivver::geometry::detail
