#pragma once

#include "rectangle/detail/reachable_sums.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/quantities.hpp"

#include <span>

namespace packing::rectangle {

// For every length L from 0 to the largest bin side, the largest sum of item lengths that does
// not exceed L: `x` sums the items' lengths along x, `y` along y, each copy of an item adding
// one of its sides (the given one only, when the item may not turn) or nothing. x(L) ≤ L and
// x(0) is 0. The maximal-spaces search measures with it how much of a space items can fill.
// The sums are kept one bit each and read on demand: a search recomputes them for every node
// it expands, and bins may be a million units long.
class UsableLengths {
public:
    // Lengths 0 to `largest_x` along x and 0 to `largest_y` along y, no item added yet.
    void reset(Length largest_x, Length largest_y);
    // Adds `copies` copies of an item type.
    void add(const ItemType& item_type, ItemCount copies);

    Length x(Length length) const { return x_.largest_up_to(length); }
    Length y(Length length) const { return y_.largest_up_to(length); }
    Length largest_x() const { return largest_x_; }
    Length largest_y() const { return largest_y_; }

private:
    detail::ReachableSums x_;
    detail::ReachableSums y_;
    Length largest_x_ = 0;
    Length largest_y_ = 0;
};

// The usable lengths of all item copies of the instance.
UsableLengths compute_usable_lengths(const Instance& instance);

// Recomputes `lengths` in place, up to `largest_x` and `largest_y`, for the given copies per
// item type.
void fill_usable_lengths(const Instance& instance, std::span<const ItemCount> copies, Length largest_x,
                         Length largest_y, UsableLengths& lengths);

}  // namespace packing::rectangle
