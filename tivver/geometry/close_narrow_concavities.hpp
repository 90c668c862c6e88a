#pragma once
// Closing narrow concavities: bridges a notch whose mouth is short compared with the
// polygon's diameter and whose area is small compared with its area, removing the notch's
// vertices. Items (inflate) get their slits filled; a convex container (deflate) never changes.

#include "tivver/geometry/detail/outside_bridges.hpp"
#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

// Closes one concavity per pass (the acceptable bridge spanning the most vertices) until none
// is left. Logs one "[PS] [EXPERIMENTAL]" line when anything was closed. Items are searched
// incrementally (see detail::close_outside_concavities); containers pass by pass over every
// pair. `stop` is polled throughout; when it fires, the concavities closed so far make the
// result.
SimplePolygon close_narrow_concavities(const SimplePolygon& polygon, ShapeModifyMode mode,
                                       const NarrowConcavityCutoff& cutoff,
                                       const StopCheck& stop = {});

namespace detail {

// Every pass tries every pair of vertices, with the polygon's own point-in-polygon and
// single-precision areas; at most as many passes as vertices.
ClosedConcavities close_concavities_trying_every_pair(const SimplePolygon& polygon,
                                                      ShapeModifyMode mode,
                                                      const NarrowConcavityCutoff& cutoff,
                                                      const StopCheck& stop = {});

}  // namespace detail

}  // namespace tivver::geometry
