#pragma once
// The exploration's disruption after a failed attempt: two large items of the separator's
// layout trade places, each taking the other's position and the nearest of its own allowed
// rotations, and the small items resting inside each of them travel along. Every move goes
// through the separator, so its tracker follows.

#include <vector>

#include "tivver/geometry/transformation.hpp"
#include "tivver/layout/item.hpp"
#include "tivver/layout/layout.hpp"
#include "tivver/optimizer/separator.hpp"

namespace tivver::optimizer {

// The large items are those with the largest convex-hull areas that together make up
// `large_item_area_fraction` of the total. The first item is drawn among them, the second
// among those that differ from it by more than 1 % in area and in diameter (or, when none
// does, among all other placed items). Needs at least two placed items.
void disrupt_by_swap(Separator& separator, float large_item_area_fraction);

// The placed items, in slot order, whose convex-hull area reaches that of the smallest of the
// largest items which together pass `large_item_area_fraction` of the total hull area of the
// demanded copies; every placed item when they never pass it.
std::vector<layout::PlacedItemKey> large_items(const layout::Layout& layout,
                                               const layout::SPInstance& instance,
                                               float large_item_area_fraction);

// The placed items, other than the item itself, that collide with the item's placed shape
// and whose pole of inaccessibility lies inside it, in the collision engine's order.
std::vector<layout::PlacedItemKey> find_contained_items(const layout::Layout& layout,
                                                        layout::PlacedItemKey key);

// The candidate's translation with the rotation the item allows: 0 when fixed, the
// candidate's when free, and from a list the largest allowed angle not above the candidate's
// (measured one way round the circle; the first on ties).
geometry::DTransformation snap_to_allowed_transformation(const geometry::DTransformation& candidate,
                                                         const layout::Item& item);

}  // namespace tivver::optimizer
