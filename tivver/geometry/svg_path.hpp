#pragma once
// SVG path data of a polygon outline for the engine's drawings.

#include <span>
#include <string>

#include "tivver/geometry/point.hpp"

namespace tivver::geometry {

class SimplePolygon;

// "M x,y L x,y ... z": absolute move to the first point, a line to every further point, close.
// Coordinates are the shortest decimal texts of the single-precision values.
std::string svg_path_data(std::span<const Point> points);
std::string svg_path_data(const SimplePolygon& polygon);

}  // namespace tivver::geometry
