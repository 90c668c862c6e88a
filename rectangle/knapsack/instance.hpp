#pragma once

// The 0-1 knapsack: items with a weight and a profit, one capacity. Every quantity is a signed
// 64-bit integer; the builders check the limits under which the algorithms compute their bounds
// (a profit times the capacity plus twice the heaviest weight) without overflow.

#include <cstdint>
#include <ostream>
#include <vector>

namespace knapsack {

using ItemId = std::int64_t;
using ItemPos = std::int64_t;
using Weight = std::int64_t;
using Profit = std::int64_t;

struct Item {
    Weight weight = 0;
    Profit profit = 0;
    double efficiency = 0;  // profit / weight
};

class Instance {
public:
    ItemId number_of_items() const { return static_cast<ItemId>(items_.size()); }
    const std::vector<Item>& items() const { return items_; }
    const Item& item(ItemId item_id) const { return items_[static_cast<std::size_t>(item_id)]; }
    Weight capacity() const { return capacity_; }

    Profit highest_item_profit() const { return highest_item_profit_; }
    Weight highest_item_weight() const { return highest_item_weight_; }
    Profit total_item_profit() const { return total_item_profit_; }
    Weight total_item_weight() const { return total_item_weight_; }
    // The lowest id among the most efficient items; -1 without items.
    ItemId highest_efficiency_item_id() const { return highest_efficiency_item_id_; }

    // Nothing at level 0, the statistics from 1, one row per item from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

private:
    friend class InstanceBuilder;
    friend class IntegerProfitInstanceBuilder;
    friend struct InstanceChecks;

    std::vector<Item> items_;
    Weight capacity_ = 0;
    Profit highest_item_profit_ = 0;
    Weight highest_item_weight_ = 0;
    Profit total_item_profit_ = 0;
    Weight total_item_weight_ = 0;
    ItemId highest_efficiency_item_id_ = -1;
};

// Builds an instance from floating-point profits: `build` scales them by a power of two to
// integers as large as the overflow limits allow, so that their ratios survive the rounding.
class InstanceBuilder {
public:
    void set_capacity(Weight capacity) { instance_.capacity_ = capacity; }
    // Refuses a NaN profit; every other check waits for `build`.
    void add_item(double profit, Weight weight);
    // Scales and checks; the builder's items move into the instance.
    Instance build();

private:
    Instance instance_;
    std::vector<double> profits_;  // beside `instance_.items_`, in the same order
};

// Builds an instance whose profits are integers already.
class IntegerProfitInstanceBuilder {
public:
    void set_capacity(Weight capacity) { instance_.capacity_ = capacity; }
    void add_item(Profit profit, Weight weight) { instance_.items_.push_back({weight, profit, 0}); }
    Instance build();

private:
    Instance instance_;
};

}  // namespace knapsack
