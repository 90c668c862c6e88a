#pragma once

// The items in decreasing order of efficiency, sorted only where the algorithms look. A
// quickselect finds the break item (the first item, in that order, that does not fit beside the
// more efficient ones); the rest stays in unsorted intervals on both sides, and an interval is
// sorted only when the dynamic programming's window reaches it. On the way, items whose single
// change cannot beat a lower bound are fixed (left: they stay in) or dropped (right: they stay
// out) without being sorted.

#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/solution.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace knapsack {

// Positions [first, last] of unsorted items.
struct Interval {
    ItemPos first;
    ItemPos last;
};

// profit + (capacity - weight) * profit(item) / weight(item), the value of the linear relaxation
// that fills the rest of the capacity at the item's efficiency; just the profit when the item
// is -1. Raises a runtime error for a negative result.
Profit upper_bound_with_item(const Instance& instance, Profit profit, Weight weight, ItemId item_id);

// The message of a negative bound: "current_profit: " profit "; item_id: " item "; efficiency: "
// efficiency ".".
std::string current_profit_message(Profit profit, ItemId item_id, double efficiency);

class PartialSort {
public:
    // Raises an invalid-argument error for a negative capacity, when every item fits (there is no
    // break item; empty message), and when the highest profit times the highest weight leaves
    // 64 bits.
    explicit PartialSort(const Instance& instance);

    const Instance& instance() const { return *instance_; }
    // The items before the break item.
    const Solution& break_solution() const { return break_solution_; }
    // Left items that no removal can improve: they stay in every solution.
    const Solution& fixed_solution() const { return fixed_solution_; }
    ItemId break_item_id() const { return break_item_id_; }
    ItemPos break_item_pos() const { return break_item_pos_; }
    ItemId item_id(ItemPos pos) const { return sorted_items_[static_cast<std::size_t>(pos)]; }
    ItemPos first_sorted_item_pos() const { return first_sorted_item_pos_; }
    ItemPos last_sorted_item_pos() const { return last_sorted_item_pos_; }
    ItemPos first_paired_item_pos() const { return first_paired_item_pos_; }
    ItemPos last_paired_item_pos() const { return last_paired_item_pos_; }
    // The top of each stack is the interval nearest to the break item.
    const std::vector<Interval>& left_intervals() const { return left_intervals_; }
    const std::vector<Interval>& right_intervals() const { return right_intervals_; }

    // Sorts the left side down to `pos` and answers the item whose efficiency bounds the items
    // at and before `pos` (the break item inside the paired span; -1 once nothing is left).
    // Items whose removal cannot beat `lower_bound` are fixed instead of sorted.
    ItemId bound_item_left(ItemPos pos, Profit lower_bound);
    // Sorts the right side up to `pos` and answers the item whose efficiency bounds the items
    // at and after `pos` (-1 past the last one). Items whose addition cannot beat `lower_bound`
    // are dropped instead of sorted.
    ItemId bound_item_right(ItemPos pos, Profit lower_bound);

    // Moves the item at `item_pos` to `new_item_pos` inside the sorted window, on the same side
    // of the break item, shifting the items in between by one. Raises an invalid-argument
    // error, and changes nothing, for positions outside those limits.
    void move_item(ItemPos item_pos, ItemPos new_item_pos);

    // Raises a runtime error whose message is `format`'s text when an invariant is broken.
    void check() const;
    std::ostream& format(std::ostream& os) const;

private:
    Item item_at(ItemPos pos) const { return instance_->item(item_id(pos)); }
    void swap_positions(ItemPos a, ItemPos b);
    void sort_positions(ItemPos first, ItemPos last);
    void partition_around_break_item();
    // Least and most efficient item of an interval.
    ItemId least_efficient(const Interval& interval) const;
    ItemId most_efficient(const Interval& interval) const;

    const Instance* instance_;
    Solution break_solution_;
    Solution fixed_solution_;
    ItemId break_item_id_ = -1;
    ItemPos break_item_pos_ = -1;
    std::vector<ItemId> sorted_items_;
    std::vector<Interval> left_intervals_;
    std::vector<Interval> right_intervals_;
    ItemPos first_sorted_item_pos_ = -1;
    ItemPos last_sorted_item_pos_ = -1;
    ItemPos first_paired_item_pos_ = -1;
    ItemPos last_paired_item_pos_ = -1;
};

// Every item in decreasing order of efficiency, with the break solution and the break item
// (-1 when every item fits) read off that order.
class FullSort {
public:
    explicit FullSort(const Instance& instance);

    const Solution& break_solution() const { return break_solution_; }
    ItemId break_item_id() const { return break_item_id_; }
    const std::vector<ItemId>& sorted_items() const { return sorted_items_; }

private:
    std::vector<ItemId> sorted_items_;
    Solution break_solution_;
    ItemId break_item_id_ = -1;
};

}  // namespace knapsack
