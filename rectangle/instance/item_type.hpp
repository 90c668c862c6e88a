#pragma once

#include "rectangle/instance/geometry.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/packing/resource.hpp"

#include <cstdint>
#include <vector>

namespace packing::rectangle {

struct ItemType {
    Rectangle rect;
    Profit profit = 0;
    ItemCount copies = 1;       // -1: unlimited until the instance is built (knapsack only)
    ItemCount copies_min = -1;  // -1 until the build resolves it
    GroupId group_id = 0;
    bool oriented = false;      // true: may not be turned by 90 degrees
    Weight weight = 0;
    EligibilityId eligibility_id = -1;  // -1: fits every bin type
    ItemCount number_of_fixed_copies = 0;
    // One list per bin type, or no list at all for an item type that consumes no resource
    // (so that many types cost nothing here); read through `Instance::resource_consumptions`.
    std::vector<std::vector<ResourceConsumptionIndex>> bin_type_consumptions;

    // Fits in 64 bits once the instance is built.
    Area area() const { return rect.x * rect.y; }
};

// The space an item takes, as the packing meta-algorithms measure it.
inline Area packing_size(const ItemType& item_type) { return item_type.area(); }

}  // namespace packing::rectangle
