#pragma once
// The clearance every item keeps from the others because placements are single precision.
// An item is posed by rounding each vertex to the float grid of its coordinates, and the
// written placement is rounded again: two copies that the collision tests find just touching
// (parallel edges of a copy and its half-turned twin, say) can overlap by about one unit in
// the last place once the shapes are posed exactly from the written placements, which at
// coordinates near 5,000 is an area a checker sees. Items are therefore grown by a few such
// units of the largest coordinate a layout of the instance can reach; the density still
// counts the shapes as given.

#include "tivver/io/ext_instance.hpp"

namespace tivver {

// Units in the last place of the reach that each item is grown by. Per item, posing moves a
// vertex by up to half a unit in each coordinate, composing and writing the placement by
// about as much again, and an overlap below a unit can escape the collision tests: items
// grown by 4 units each keep apart when posed exactly from what was written.
inline constexpr float kPlacementMarginUlps = 4.0f;
inline constexpr double kMaxMarginShare = 1.0 / 64.0;

// kPlacementMarginUlps units in the last place of the largest coordinate a layout reaches:
// the strip height, or the width at which the items' boxes would fill the strip plus the
// largest item in any rotation for the ragged end of the layout. Nested items overlap each
// other's boxes, so a layout is narrower than that unless its boxes fill less of the strip
// than they can; a layout twice as wide still keeps half the margin, because a float step
// only doubles at the next power of two. 0 when the height or a coordinate is not
// usable, or when the margin would exceed kMaxMarginShare of the smallest item: a strip so
// far out of proportion to the items is refused by the import with its own text.
float placement_margin(const ExtSPInstance& instance);

}  // namespace tivver
