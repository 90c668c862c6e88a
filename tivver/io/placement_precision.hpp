#pragma once
// Whether single-precision placements can pose an instance's items: an item is posed by
// rounding each vertex to the float grid of its coordinates, and the separation at export
// (separate_placements.hpp) moves items by float steps of the layout's largest coordinate.
// A strip so far out of proportion to its items that those steps are a visible share of an
// item collapses or overlaps its copies once posed, and is refused at import instead.

#include "tivver/io/ext_instance.hpp"

namespace tivver {

// Float steps of the reach, and the share of the smallest item's diagonal they may take.
inline constexpr float kPrecisionSteps = 4.0f;
inline constexpr double kMaxPrecisionShare = 1.0 / 64.0;

// True when kPrecisionSteps float steps of the largest coordinate a layout reaches are at most
// kMaxPrecisionShare of the smallest item's diagonal. The reach is the strip height, or the
// width at which the items' boxes would fill the strip plus the largest item in any rotation
// for the ragged end of the layout. False when the height or the reach is not a usable float.
bool placements_are_precise(const ExtSPInstance& instance);

}  // namespace tivver
