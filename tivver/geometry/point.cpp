/*
 * Formats points as text, the list form calling the single-point form for its entries; an empty
 * list comes out as "[]".
 */
#include "tivver/geometry/point.hpp"

#include "tivver/geometry/float_text.hpp"

namespace tivver::geometry {

std::string point_debug_text(Point p) {
  return "Point(" + float_debug_text(p.x) + ", " + float_debug_text(p.y) + ")";
}

std::string points_debug_text(std::span<const Point> points) {
  std::string text = "[";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) text += ", ";
    text += point_debug_text(points[i]);
  }
  text += "]";
  return text;
}

}  // namespace tivver::geometry
