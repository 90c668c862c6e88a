#pragma once

// Multiple-choice subset sum: items in groups, each with a weight, and a capacity. The question
// is the largest total weight, not above the capacity, of a choice of at most one item from
// each group. All quantities are signed 64-bit.

#include <cstdint>
#include <ostream>
#include <vector>

namespace multiplechoicesubsetsum {

using ItemId = std::int64_t;
using GroupId = std::int64_t;
using Weight = std::int64_t;

struct Item {
    GroupId group_id;
    Weight weight;
};

class Instance {
public:
    ItemId number_of_items() const { return static_cast<ItemId>(items_.size()); }
    const Item& item(ItemId item_id) const { return items_[static_cast<std::size_t>(item_id)]; }
    Weight weight(ItemId item_id) const { return item(item_id).weight; }
    GroupId number_of_groups() const { return static_cast<GroupId>(groups_.size()); }
    // The ids of a group's items in the order they were added.
    const std::vector<ItemId>& group(GroupId group_id) const { return groups_[static_cast<std::size_t>(group_id)]; }
    Weight capacity() const { return capacity_; }

    // Nothing at level 0, the counts from 1, the groups and the items from 2.
    std::ostream& format(std::ostream& os, int verbosity_level) const;

private:
    friend class InstanceBuilder;

    std::vector<Item> items_;
    std::vector<std::vector<ItemId>> groups_;
    Weight capacity_ = 0;
};

// Refuses a negative capacity, weight or group id: none has a place among the reachable sums.
class InstanceBuilder {
public:
    void set_capacity(Weight capacity);
    // Appends the item to its group; the groups up to `group_id` that do not exist yet are
    // created empty.
    void add_item(GroupId group_id, Weight weight);
    // Moves the instance out; the builder is left empty.
    Instance build();

private:
    Instance instance_;
};

}  // namespace multiplechoicesubsetsum
