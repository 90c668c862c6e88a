#pragma once
// Closing narrow concavities: bridges a notch whose mouth is short compared with the
// polygon's diameter and whose area is small compared with its area, removing the notch's
// vertices. Items (inflate) get their slits filled; a convex container (deflate) never changes.

#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

// Closes one concavity per pass (the acceptable bridge spanning the most vertices) until none
// is left or as many passes as vertices on entry have run. Logs one "[PS] [EXPERIMENTAL]"
// line when anything was closed.
SimplePolygon close_narrow_concavities(const SimplePolygon& polygon, ShapeModifyMode mode,
                                       const NarrowConcavityCutoff& cutoff);

}  // namespace tivver::geometry
