#pragma once

// A bound of the primal-dual dynamic programming that counts items. A state can still add items
// of one set and remove items of another (all of which it holds). Take a line p = a + b w with
// a, b >= 0 that lies on or above every item to add and on or below every item to remove; when
// no item to remove is heavier than an item to add, a change of weight of at most R = C - w
// adds at most n more items than it removes, n = floor(R / lightest to add) for R >= 0 and
// floor(R / heaviest to remove) for R < 0, so the profit gains at most a n + b R. With a = 0
// this is the linear relaxation; a > 0 counts what the relaxation spreads as fractions of items,
// which closes the gap on instances whose profits are the weights plus a constant.

#include "rectangle/knapsack/instance.hpp"

#include <span>

namespace knapsack::detail {

struct CountLine {
    __extension__ using Wide = __int128;

    // The line p = (a + b w) / scale; no line when scale is 0.
    Wide a = 0;
    Wide b = 0;
    Wide scale = 0;
    Weight lightest_added = 0;
    Weight heaviest_removed = 0;

    bool active() const { return scale != 0; }

    // The room R = C - w of the last states asked and what it allows, valid for R in
    // [low, high): the states come by increasing weight, so the quotient changes seldom.
    struct Cache {
        Weight low = 1;
        Weight high = 0;
        Weight more_items = 0;
    };

    // The state of weight `weight` and profit `profit` may still end above `value`; the sum is
    // taken in `Sum`, which the caller knows to be wide enough.
    template <typename Sum>
    bool may_beat(Weight capacity, Weight weight, Profit profit, Profit value, Cache& cache) const
    {
        const Weight room = capacity - weight;
        if (room < cache.low || room >= cache.high) {
            if (room >= 0) {
                cache.more_items = room / lightest_added;
                cache.low = cache.more_items * lightest_added;
                cache.high = cache.low + lightest_added;
            } else {
                const Weight fewer_items = (-room + heaviest_removed - 1) / heaviest_removed;
                cache.more_items = -fewer_items;
                cache.low = -fewer_items * heaviest_removed;
                cache.high = cache.low + heaviest_removed;
            }
        }
        // profit + floor((a n + b R) / scale) > value
        return static_cast<Sum>(profit - value - 1) * static_cast<Sum>(scale)
                   + static_cast<Sum>(a) * cache.more_items + static_cast<Sum>(b) * room
               >= 0;
    }
};

// The count line of the items that may still be added and removed: through the lightest item
// to add (the most profitable among equally light ones) and the next corner of the upper hull
// of the items to add. None when a set is empty, an item to remove is heavier than one to add,
// the line's a is not positive, or an item to remove lies below it.
CountLine count_line(const Instance& instance, std::span<const ItemId> added, std::span<const ItemId> removed);

}  // namespace knapsack::detail
