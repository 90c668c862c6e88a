#pragma once

#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/output.hpp"
#include "rectangle/knapsack/parameters.hpp"

namespace knapsack {

// The bound of the linear relaxation: the break solution filled up at the break item's
// efficiency (the total profit when every item fits).
Output upper_bound_dantzig(const Instance& instance, const UpperBoundDantzigParameters& parameters);

}  // namespace knapsack
