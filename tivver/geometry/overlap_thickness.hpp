#pragma once
// How deep two simple polygons given in double precision overlap. The pair is moved next to
// the origin, rounded to an integer grid 2^50 times finer than its own size and intersected
// exactly there; each part they share has a thickness, twice its area over its perimeter: the
// width of a band along its outline (a sliver's width, a disc's radius, a fraction of a
// poked-in corner's depth). Polygons that only touch share parts no thicker than the
// grid, whatever their size and however their edges lie.

#include <span>

#include "tivver/geometry/polygon_buffer.hpp"

namespace tivver::geometry {

// The thickness of the thickest part the two rings (vertices in order, either orientation,
// not closed) share, 0 when they share none. Coordinates too far apart for the grid answer
// infinity.
double overlap_thickness(std::span<const DPoint> a, std::span<const DPoint> b);

}  // namespace tivver::geometry
