/*
 * Builds a circle only from values that keep its invariant and otherwise returns a text with the
 * offending value; the radius is checked first, so a bad centre goes unreported beside it.
 */
#include "tivver/geometry/circle.hpp"

#include <cmath>

#include "tivver/geometry/float_text.hpp"

namespace tivver::geometry {

std::expected<Circle, std::string> Circle::try_new(Point center, float radius) {
  // !(radius >= 0) also catches NaN; -0.0 >= 0 holds.
  if (!(radius >= 0.0f) || std::isinf(radius)) {
    return std::unexpected("invalid circle radius: " + float_text(radius));
  }
  if (!std::isfinite(center.x) || !std::isfinite(center.y)) {
    return std::unexpected("invalid circle center: " + point_debug_text(center));
  }
  return Circle{center, radius};
}

}  // namespace tivver::geometry
