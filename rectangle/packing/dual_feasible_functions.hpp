#pragma once

// Pieces of the dual feasible functions that the rectangle and the one-dimensional bounds
// share. A dual feasible function maps lengths to values so that lengths that fit a capacity
// together keep fitting its transformed capacity; a bound then divides the transformed total
// by the transformed capacity.

#include "rectangle/packing/quantities.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace packing {

// The family of a threshold k whose value counts small items: 1 for a length from k to half
// the capacity, 0 below k, and for a longer length the value given (the small items it
// displaces). A negative value for a long length is refused (invalid argument naming the four
// arguments).
std::int64_t f_ccm_1(Length capacity, Length k, Length length, std::int32_t value);

// The items between a threshold and half the capacity, as (length, copies) pairs, and how many
// of them fit end to end into a length, shortest first.
class SmallItemCounts {
public:
    // Sorts the pairs by length, then copies.
    explicit SmallItemCounts(std::vector<std::pair<Length, ItemCount>> items);

    // The most items that fit into `length`, taken shortest first; 0 for a length of 0 or less.
    std::int32_t count(Length length) const;

private:
    std::vector<std::pair<Length, ItemCount>> items_;
};

// The three families of a threshold k (1 <= k <= half the capacity), each a length and its
// transformed capacity; family 1 also needs the count that a long length displaces.
Length dual_feasible_function_0(Length capacity, Length k, Length length);
Length dual_feasible_function_2(Length capacity, Length k, Length length);
inline Length dual_feasible_function_2_capacity(Length capacity, Length k) { return 2 * (capacity / k); }

}  // namespace packing
