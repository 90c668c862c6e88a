#pragma once
// Convex hull by a monotone chain.

#include <vector>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

// Counter-clockwise from the lowest of the leftmost points, without collinear points. One
// point gives an empty hull, two give both.
std::vector<Point> convex_hull(std::vector<Point> points);

}  // namespace tivver::geometry
