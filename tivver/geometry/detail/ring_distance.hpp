#pragma once
// Distance kernels over whole point lists, written for several points per instruction: the
// smallest squared distance from a point to the edges of a ring (the pole search evaluates it
// once per cell) and the largest squared distance between two points of a list (the
// diameter, over all pairs of hull vertices).

#include <span>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry::detail {

// Squared distance from p to the closest point of the segment a-b, as distance_to computes it
// before its square root; the per-edge value of min_squared_distance_to_ring.
float edge_squared_distance(Point a, Point b, Point p);

// Minimum over the edges of the squared distance to the closest point of each segment
// (computed exactly as distance_to does before its square root); NaN distances are skipped.
// +infinity when every distance is NaN.
float min_squared_distance_to_ring(std::span<const Point> points, Point p);

// Maximum over all unordered pairs of squared_distance; NaN when any pair's distance is NaN.
// 0 for fewer than two points.
float max_squared_distance_between(std::span<const Point> points);

}  // namespace tivver::geometry::detail
