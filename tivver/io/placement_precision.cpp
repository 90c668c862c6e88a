/*
 * Estimates the largest coordinate a layout can reach from the items' boxes and the strip height,
 * then compares the float step there with the smallest item. Items without demand or outline do
 * not count; if none remain, the smallest diagonal stays infinite and the answer is true.
 */
#include "tivver/io/placement_precision.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tivver/io/detail/written_outline.hpp"

namespace tivver {

bool placements_are_precise(const ExtSPInstance& instance) {
  const double height = instance.strip_height;
  // Written as a negation so that NaN is refused too.
  if (!(height > 0.0) || !std::isfinite(height)) return false;
  double box_area = 0.0;
  double largest = 0.0;
  double smallest = std::numeric_limits<double>::infinity();
  for (const ExtItem& item : instance.items) {
    if (item.demand == 0) continue;
    const std::vector<geometry::DPoint> outline = detail::written_outline(item.shape);
    if (outline.empty()) continue;  // refused by the import
    // A polygon's holes do not widen its box.
    const detail::OutlineBox box = detail::box_of(outline);
    const double width = box.x_max - box.x_min;
    const double height_of_item = box.y_max - box.y_min;
    const double diagonal = std::hypot(width, height_of_item);
    box_area += static_cast<double>(item.demand) * width * height_of_item;
    largest = std::max(largest, diagonal);
    smallest = std::min(smallest, diagonal);
  }
  const double reach = std::max(height, box_area / height + largest);
  if (!std::isfinite(reach) || reach > std::numeric_limits<float>::max()) return false;
  // At a reach of 5,000 floats lie 2^-11 apart, so four steps are about 0.00195 and the smallest
  // diagonal must be at least 64 times that, 0.125.
  return kPrecisionSteps * detail::float_step(reach) <= kMaxPrecisionShare * smallest;
}

}  // namespace tivver
