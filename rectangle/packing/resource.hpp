#pragma once

#include "rectangle/packing/quantities.hpp"

#include <cstdint>
#include <vector>

namespace packing {

// What the copies of one item type consume of a resource: the k-th copy (from 0) in one bin
// consumes schedule[min(k, size - 1)]; an empty schedule consumes nothing.
struct ResourceConsumption {
    ItemTypeId item_type_id = -1;
    std::vector<double> schedule;
};

// A capacity of one bin. Exceeding it makes a solution infeasible, or, when penalized, costs
// the penalty once per bin.
struct Resource {
    double capacity = 0;
    std::vector<ResourceConsumption> consumptions;
    bool penalize = false;
    double penalty = 0;
};

// Where an item type consumes a resource of a bin type: the resource and the position of the
// item type's entry in that resource's consumptions.
struct ResourceConsumptionIndex {
    ResourceId resource_id = 0;
    std::int64_t consumption_pos = 0;
};

}  // namespace packing
