#pragma once

#include "rectangle/instance/geometry.hpp"
#include "rectangle/packing/quantities.hpp"
#include "rectangle/packing/resource.hpp"
#include "rectangle/packing/semi_trailer_truck_data.hpp"

#include <limits>
#include <vector>

namespace packing::rectangle {

// A forbidden area of every bin of a bin type: corner with the smallest x and y, and size.
struct Defect {
    BinTypeId bin_type_id = -1;
    Point pos;
    Rectangle rect;
};

// A capacity of one bin, shared with the one-dimensional problem.
using BinTypeResource = packing::Resource;

// An item placed in advance in every bin of a bin type.
struct FixedItem {
    ItemTypeId item_type_id = -1;
    Point bl_corner;
    bool rotate = false;
};

struct BinType {
    Rectangle rect;
    Cost cost = 0;
    BinCount copies = 1;  // -1: unlimited until the instance is built
    BinCount copies_min = 0;
    Weight maximum_weight = std::numeric_limits<double>::infinity();
    SemiTrailerTruckData semi_trailer_truck_data;
    std::vector<EligibilityId> eligibility_ids;
    std::vector<Defect> defects;
    std::vector<FixedItem> fixed_items;
    std::vector<BinTypeResource> resources;  // a resource id is the index here
    std::vector<ItemTypeId> item_type_ids;   // eligible item types, ascending; set by the build

    // Fits in 64 bits once the instance is built.
    Area area() const { return rect.x * rect.y; }
    ResourceId number_of_resources() const { return static_cast<ResourceId>(resources.size()); }
};

// The space a bin offers, as the packing meta-algorithms measure it.
inline Area packing_size(const BinType& bin_type) { return bin_type.area(); }

}  // namespace packing::rectangle
