#pragma once

#include "rectangle/knapsack/instance.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

namespace knapsack {

// A set of items of an instance, with its weight and profit kept up to date. The instance must
// outlive the solution.
class Solution {
public:
    explicit Solution(const Instance& instance)
        : instance_(&instance), contains_(static_cast<std::size_t>(instance.number_of_items()), 0)
    {
    }

    const Instance& instance() const { return *instance_; }
    ItemId number_of_items() const { return number_of_items_; }
    Weight weight() const { return weight_; }
    Profit profit() const { return profit_; }
    bool contains(ItemId item_id) const { return contains_[static_cast<std::size_t>(item_id)] != 0; }
    bool feasible() const { return weight_ <= instance_->capacity(); }

    // Neither checks whether the item is already in, or out.
    void add(ItemId item_id);
    void remove(ItemId item_id);
    // Adds every item of the instance (to an empty solution).
    void fill();

    // Nothing at level 0, the statistics from 1, the ids of the items from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;
    nlohmann::json to_json() const;

private:
    const Instance* instance_;
    ItemId number_of_items_ = 0;
    Weight weight_ = 0;
    Profit profit_ = 0;
    std::vector<std::uint8_t> contains_;
};

// What the solvers' outputs measure a solution by.
inline std::int64_t objective_value(const Solution& solution) { return solution.profit(); }

}  // namespace knapsack
