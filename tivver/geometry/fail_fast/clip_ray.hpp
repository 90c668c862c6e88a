#pragma once
// The parts of a segment that lie inside a polygon: the pier candidates of the surrogate.

#include <vector>

#include "tivver/geometry/edge.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

// Appends to `pieces` the parts of `ray` inside the polygon, each shortened slightly at both
// ends so that it lies strictly inside. Both ends of the ray must lie outside the polygon
// (fatal otherwise): its crossings with the boundary, sorted along the ray, then pair up as
// entry and exit. An odd last crossing gives no piece. `crossings` is scratch space.
void clip_ray(const SimplePolygon& polygon, const Edge& ray, std::vector<Point>& crossings,
              std::vector<Edge>& pieces);

// The same, returning the pieces.
std::vector<Edge> clip_ray(const SimplePolygon& polygon, const Edge& ray);

}  // namespace tivver::geometry
