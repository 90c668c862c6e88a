#pragma once

// Subset sum: item weights and a capacity, all signed 64-bit. The question is the largest total
// weight, not above the capacity, that some subset of the items reaches.

#include <cstdint>
#include <ostream>
#include <vector>

namespace subsetsum {

using ItemId = std::int64_t;
using Weight = std::int64_t;

class Instance {
public:
    ItemId number_of_items() const { return static_cast<ItemId>(weights_.size()); }
    Weight weight(ItemId item_id) const { return weights_[static_cast<std::size_t>(item_id)]; }
    const std::vector<Weight>& weights() const { return weights_; }
    Weight capacity() const { return capacity_; }

    // Nothing at level 0, the counts from 1, one row per item from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

private:
    friend class InstanceBuilder;

    std::vector<Weight> weights_;
    Weight capacity_ = 0;
};

// Refuses a negative weight or capacity: a sum below 0 has no place among the reachable sums.
class InstanceBuilder {
public:
    void set_capacity(Weight capacity);
    void add_item(Weight weight);
    // The weights and the capacity move into the instance; the builder is left empty.
    Instance build();

private:
    Instance instance_;
};

}  // namespace subsetsum
