#pragma once
// How much two placed item shapes overlap, and how far a shape sticks out of the container,
// as smooth positive numbers: they shrink steadily while the shapes are pulled apart, so the
// separator can drive them to zero. Collision detection only answers yes or no.

#include <cmath>
#include <span>

#include "tivver/geometry/circle.hpp"
#include "tivver/geometry/rect.hpp"
#include "tivver/geometry/simple_polygon.hpp"

namespace tivver::quantify {

// Single-precision pi, as every proxy uses it.
inline constexpr float kPi = 3.1415927f;

// The tolerance of the pole terms: 0.01 x the larger diameter.
inline float pole_epsilon(const geometry::SimplePolygon& a, const geometry::SimplePolygon& b) {
  return 0.01f * (a.diameter() > b.diameter() ? a.diameter() : b.diameter());
}

// The shape factor sqrt(sqrt(area_a) x sqrt(area_b)) of the pair formula.
float shape_factor(float area_a, float area_b);

// One pole pair's term: min(r_p, r_q) x the overlap depth, the depth decayed below epsilon to
// epsilon^2 / (2 epsilon - depth), which stays positive as the poles move apart.
inline float pole_overlap_term(const geometry::Circle& p, const geometry::Circle& q,
                               float epsilon) {
  const float dx = p.center.x - q.center.x;
  const float dy = p.center.y - q.center.y;
  const float depth = p.radius + q.radius - std::sqrt(dx * dx + dy * dy);
  const float decayed =
      depth >= epsilon ? depth : (epsilon * epsilon) / (2.0f * epsilon - depth);
  return (p.radius < q.radius ? p.radius : q.radius) * decayed;
}

// The terms of every pair, outer poles in the outer loop, added one at a time from 0.
float pole_overlap_sum(std::span<const geometry::Circle> outer,
                       std::span<const geometry::Circle> inner, float epsilon);

// The pole overlap proxy of two placed shapes, with a's poles in the outer loop; never below
// epsilon x shape factor, so every detected collision weighs something. Fatal "surrogate not
// generated" for a shape without surrogate.
float pole_overlap_proxy(const geometry::SimplePolygon& a, const geometry::SimplePolygon& b);

// How far the shape's box leaves the container's box, scaled by the shape's size: the box
// area outside plus 0.01 % of the box while they overlap, and the whole box area plus the
// distance of the centres once they do not, so the value keeps falling on the way back.
float exterior_overlap_proxy(const geometry::SimplePolygon& shape,
                             const geometry::Rect& container_box);

}  // namespace tivver::quantify
