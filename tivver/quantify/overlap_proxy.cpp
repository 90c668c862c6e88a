/*
 * Computes the two losses that the collision tracker stores: the pair loss from summed pole terms
 * and the exterior loss from bounding boxes, each scaled by a root of the shape areas.
 */
#include "tivver/quantify/overlap_proxy.hpp"

#include <cmath>

namespace tivver::quantify {

// Areas 16 and 81 give sqrt(4 x 9) = 6.
float shape_factor(float area_a, float area_b) {
  return std::sqrt(std::sqrt(area_a) * std::sqrt(area_b));
}

float pole_overlap_sum(std::span<const geometry::Circle> outer,
                       std::span<const geometry::Circle> inner, float epsilon) {
  float sum = 0.0f;
  for (const geometry::Circle& p : outer) {
    for (const geometry::Circle& q : inner) sum += pole_overlap_term(p, q, epsilon);
  }
  return sum;
}

float pole_overlap_proxy(const geometry::SimplePolygon& a, const geometry::SimplePolygon& b) {
  const float epsilon = pole_epsilon(a, b);
  const float sum = pole_overlap_sum(a.surrogate().poles, b.surrogate().poles, epsilon);
  return std::sqrt(epsilon * epsilon + kPi * sum) * shape_factor(a.area(), b.area());
}

float exterior_overlap_proxy(const geometry::SimplePolygon& shape,
                             const geometry::Rect& container_box) {
  const geometry::Rect& b = shape.bbox();
  const geometry::Rect& c = container_box;
  const float box_area = (b.x_max - b.x_min) * (b.y_max - b.y_min);
  // fmax and fmin return the shape's bound when the container's is NaN.
  const float x_min = std::fmax(b.x_min, c.x_min);
  const float y_min = std::fmax(b.y_min, c.y_min);
  const float x_max = std::fmin(b.x_max, c.x_max);
  const float y_max = std::fmin(b.y_max, c.y_max);

  float outside = 0.0f;
  // A 2 x 2 box reaching 0.5 past one side of the container gives 0.0004 + (4 - 3) = 1.0004. Boxes
  // that merely touch take the other branch.
  if (x_min < x_max && y_min < y_max) {
    outside = 0.0001f * box_area + (box_area - (x_max - x_min) * (y_max - y_min));
  } else {
    outside = box_area + geometry::distance(geometry::center(b), geometry::center(c));
  }
  const float root_area = std::sqrt(shape.area());
  // The first factor equals shape_factor with the same area on both sides.
  return std::sqrt(root_area * root_area) * (2.0f * std::sqrt(outside));
}

}  // namespace tivver::quantify
