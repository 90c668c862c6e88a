/*
 * Decides by containment whether a shape collides with a hazard that fills either the inside or
 * the outside of another outline. One point of the inner shape stands for all of it, which holds
 * only if the outlines do not cross.
 */
#include "tivver/geometry/containment.hpp"

#include <algorithm>

#include "tivver/geometry/approx.hpp"

namespace tivver::geometry {

namespace {

bool box_within(const Rect& inner, const Rect& outer) {
  return approx_le(outer.x_min, inner.x_min) && approx_le(outer.y_min, inner.y_min) &&
         approx_le(inner.x_max, outer.x_max) && approx_le(inner.y_max, outer.y_max);
}

}  // namespace

bool collides_by_containment(const SimplePolygon& shape, const SimplePolygon& other,
                             HazardPosition position) {
  const bool exterior = position == HazardPosition::exterior;
  const Rect& a = shape.bbox();
  const Rect& b = other.bbox();
  const bool boxes_meet = approx_le(std::max(a.x_min, b.x_min), std::min(a.x_max, b.x_max)) &&
                          approx_le(std::max(a.y_min, b.y_min), std::min(a.y_max, b.y_max));
  if (!boxes_meet) return exterior;
  // For an exterior hazard the answer flips: lying inside the other outline is then free of
  // collision, lying outside it is not.
  if (box_within(a, b)) return other.contains_point(shape.poi().center) != exterior;
  if (box_within(b, a)) return shape.contains_point(other.poi().center) != exterior;
  return exterior;
}

}  // namespace tivver::geometry
