#pragma once
// The translations that keep a rotated shape's box inside the container's box and a sampling
// window: what the sampler draws positions from for each allowed rotation.

#include <optional>

#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::geometry {

struct Interval {
  float lo = 0;
  float hi = 0;
};

struct TranslationRange {
  Interval x;
  Interval y;
  float angle = 0;
};

// Poses `working` as `reference` rotated by angle (no allocation), then intersects the
// translations that keep its box inside `bounds` with the window. Nothing when either interval
// is empty. A NaN window bound gives way to the container's.
std::optional<TranslationRange> rotated_translation_range(float angle,
                                                          const SimplePolygon& reference,
                                                          SimplePolygon& working,
                                                          const Rect& bounds, Interval window_x,
                                                          Interval window_y);

}  // namespace tivver::geometry
