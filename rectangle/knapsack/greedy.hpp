#pragma once

#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/output.hpp"
#include "rectangle/knapsack/parameters.hpp"

namespace knapsack {

// Two one-item changes of the break solution: forward, the most profitable item that still fits
// beside it; backward, from the break solution with the break item, the least profitable item
// whose removal makes it fit. Both solutions are reported.
Output greedy(const Instance& instance, const GreedyParameters& parameters);

}  // namespace knapsack
