#pragma once
// Closing narrow concavities: bridges a notch whose mouth is short compared with the
// polygon's diameter and whose area is small compared with its area, removing the notch's
// vertices. Items (inflate) get their slits filled; a convex container (deflate) never changes.

#include "tivver/geometry/shape_modify_config.hpp"
#include "tivver/geometry/simple_polygon.hpp"
#include "tivver/util/stop_check.hpp"

namespace tivver::geometry {

// Closes one concavity per pass (the acceptable bridge spanning the most vertices) until none
// is left or as many passes as vertices on entry have run. Logs one "[PS] [EXPERIMENTAL]"
// line when anything was closed. The search for a bridge looks at every pair of vertices, so
// it polls `stop` as it goes; when it fires, the concavities closed so far make the result.
SimplePolygon close_narrow_concavities(const SimplePolygon& polygon, ShapeModifyMode mode,
                                       const NarrowConcavityCutoff& cutoff,
                                       const StopCheck& stop = {});

}  // namespace tivver::geometry
