#pragma once

#include "rectangle/knapsack/instance.hpp"
#include "rectangle/knapsack/output.hpp"
#include "rectangle/knapsack/parameters.hpp"

namespace knapsack {

// Solves the instance exactly. Starts from the break solution and grows a window of positions
// around the break item, adding candidate items on the right and removing break-solution items
// on the left; after each step it keeps only the states (weight, profit) that no other state
// dominates and whose upper bound beats the best value. Each state records which of up to 64
// processed positions it uses; a best state that uses other positions is completed by a run on
// the sub-instance of those positions.
//
// On completion the solution's profit, the value and the bound are the optimum. A run stopped
// by the timer keeps the greedy solution or better and the bound reached. Raises an
// invalid-argument error for a profit above the limit or a negative capacity.
DynamicProgrammingPrimalDualOutput dynamic_programming_primal_dual(
    const Instance& instance, const DynamicProgrammingPrimalDualParameters& parameters);

}  // namespace knapsack
