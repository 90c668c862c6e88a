/*
 * Writes a ring of points as SVG path data; the closing z draws the last edge, so the first point
 * is not repeated, and no points give an empty string.
 */
#include "tivver/geometry/svg_path.hpp"

#include "tivver/geometry/float_text.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

std::string svg_path_data(std::span<const Point> points) {
  std::string data;
  for (std::size_t i = 0; i < points.size(); ++i) {
    data += i == 0 ? "M " : " L ";
    data += float_text(points[i].x);
    data += ',';
    data += float_text(points[i].y);
  }
  if (!points.empty()) data += " z";
  return data;
}

std::string svg_path_data(const SimplePolygon& polygon) {
  return svg_path_data(polygon.points());
}

}  // namespace tivver::geometry
