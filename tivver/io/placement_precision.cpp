#include "tivver/io/placement_precision.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <variant>

namespace tivver {

namespace {

// Width, height of the box of the outline as given (a polygon's holes do not widen it).
struct Extent {
  double width = 0;
  double height = 0;
};

Extent extent_of(std::span<const ExtPoint> points) {
  if (points.empty()) return {};
  double x_min = points.front().x, x_max = x_min, y_min = points.front().y, y_max = y_min;
  for (const ExtPoint& p : points) {
    x_min = std::min<double>(x_min, p.x);
    x_max = std::max<double>(x_max, p.x);
    y_min = std::min<double>(y_min, p.y);
    y_max = std::max<double>(y_max, p.y);
  }
  return {x_max - x_min, y_max - y_min};
}

Extent extent_of(const ExtShape& shape) {
  if (const auto* rectangle = std::get_if<ExtRectangle>(&shape)) {
    return {std::fabs(double{rectangle->width}), std::fabs(double{rectangle->height})};
  }
  if (const auto* simple = std::get_if<ExtSimplePolygon>(&shape)) return extent_of(simple->points);
  if (const auto* polygon = std::get_if<ExtPolygon>(&shape)) return extent_of(polygon->outer);
  return {};  // refused by the import
}

}  // namespace

bool placements_are_precise(const ExtSPInstance& instance) {
  const double height = instance.strip_height;
  if (!(height > 0.0) || !std::isfinite(height)) return false;
  double box_area = 0.0;
  double largest = 0.0;
  double smallest = std::numeric_limits<double>::infinity();
  for (const ExtItem& item : instance.items) {
    if (item.demand == 0) continue;
    const Extent extent = extent_of(item.shape);
    const double diagonal = std::hypot(extent.width, extent.height);
    box_area += static_cast<double>(item.demand) * extent.width * extent.height;
    largest = std::max(largest, diagonal);
    smallest = std::min(smallest, diagonal);
  }
  const double reach = std::max(height, box_area / height + largest);
  if (!std::isfinite(reach) || reach > std::numeric_limits<float>::max()) return false;
  const auto as_float = static_cast<float>(reach);
  const float step = std::nextafter(as_float, std::numeric_limits<float>::infinity()) - as_float;
  return kPrecisionSteps * step <= kMaxPrecisionShare * smallest;
}

}  // namespace tivver
