#pragma once
// Collision through containment, for two polygons whose edges are already known not to
// intersect: then one lies inside the other exactly when the other contains its pole centre.

#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

// What colliding with a hazard's shape means: overlapping it (`interior`: placed items,
// holes, zones) or not lying inside it (`exterior`: the outside of the container).
enum class HazardPosition { interior, exterior };

// Box tests are approximate, so boxes that touch within rounding noise still count.
bool collides_by_containment(const SimplePolygon& shape, const SimplePolygon& other,
                             HazardPosition position);

}  // namespace tivver::geometry
