#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/packing/quantities.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace packing::rectangle {

// For every length L from 0 to the largest bin side, the largest sum of item lengths that does
// not exceed L: `x` sums the items' lengths along x, `y` along y, each copy of an item adding
// one of its sides (the given one only, when the item may not turn) or nothing. Entry L ≤ L and
// entry 0 is 0. The maximal-spaces search measures with it how much of a space items can fill.
struct UsableLengths {
    std::vector<Length> x;  // indices 0 to the largest bin x
    std::vector<Length> y;  // indices 0 to the largest bin y
};

// Working storage of the subset sums, kept between recomputations.
struct UsableLengthsScratch {
    std::vector<std::uint8_t> reach_x;
    std::vector<std::uint8_t> reach_y;
};

// The usable lengths of all item copies of the instance.
UsableLengths compute_usable_lengths(const Instance& instance);

// Recomputes `lengths` in place, over its current sizes, for the given copies per item type.
void fill_usable_lengths(const Instance& instance, std::span<const ItemCount> copies, UsableLengths& lengths,
                         UsableLengthsScratch& scratch);

}  // namespace packing::rectangle
