/*
 * Derives the search's lengths from one item: each is a fraction of the shorter side of its
 * untransformed box, while the angle steps are fixed and are used only for items that turn
 * continuously.
 */
#include "tivver/sample/search_placement.hpp"

#include <algorithm>

namespace tivver::sample {

namespace {

// Rotation steps in radians: 5, 1, 0.5 and 0.05 degrees.
constexpr float kFiveDegrees = 0.08726646f;
constexpr float kOneDegree = 0.017453292f;
constexpr float kHalfDegree = 0.008726646f;
constexpr float kTwentiethDegree = 0.0008726646f;

// Listed angles count as not rotating, since stepping the angle would leave the list.
bool rotates(const layout::Item& item) {
  return item.allowed_orientations.kind == layout::AllowedOrientations::Kind::continuous;
}

}  // namespace

float item_scale(const layout::Item& item) {
  const geometry::Rect& box = item.shape_cd->bbox();
  return std::min(box.width(), box.height());
}

float uniqueness_distance(const layout::Item& item) {
  return 0.05f * item_scale(item);
}

// An 8 x 4 box has m = 4: translation steps start at 1 and stop below 0.08.
DescentConfig first_refinement(const layout::Item& item) {
  const float m = item_scale(item);
  return {0.25f * m, 0.02f * m, kFiveDegrees, kOneDegree, rotates(item)};
}

DescentConfig final_refinement(const layout::Item& item) {
  const float m = item_scale(item);
  return {0.01f * m, 0.001f * m, kHalfDegree, kTwentiethDegree, rotates(item)};
}

}  // namespace tivver::sample
