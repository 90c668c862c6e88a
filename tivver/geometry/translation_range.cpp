/*
 * Rotates the shape about the origin into working, then reads the new box and clips the window on
 * each axis to the shifts that keep that box inside the bounds.
 */
#include "tivver/geometry/translation_range.hpp"

#include <cmath>

#include "tivver/geometry/transformation.hpp"

namespace tivver::geometry {

std::optional<TranslationRange> rotated_translation_range(float angle,
                                                          const SimplePolygon& reference,
                                                          SimplePolygon& working,
                                                          const Rect& bounds, Interval window_x,
                                                          Interval window_y) {
  working.transform_from(reference, transformation_from_dt(DTransformation{angle, {0, 0}}));
  const Rect& box = working.bbox();

  // Bounds 0 to 10 and a box from -1 to 2 allow shifts from 1 to 8.
  const float x_lo = std::fmax(window_x.lo, bounds.x_min - box.x_min);
  const float x_hi = std::fmin(window_x.hi, bounds.x_max - box.x_max);
  // Written so that equal ends count as empty too: a box exactly as wide as the bounds leaves no
  // range.
  if (!(x_hi > x_lo)) return std::nullopt;
  const float y_lo = std::fmax(window_y.lo, bounds.y_min - box.y_min);
  const float y_hi = std::fmin(window_y.hi, bounds.y_max - box.y_max);
  if (!(y_hi > y_lo)) return std::nullopt;
  return TranslationRange{{x_lo, x_hi}, {y_lo, y_hi}, angle};
}

}  // namespace tivver::geometry
