#pragma once

#include "rectangle/knapsack/parameters.hpp"
#include "rectangle/knapsack/partial_sort.hpp"
#include "rectangle/knapsack/solution.hpp"

#include <optional>

namespace knapsack::detail {

struct BreakSolution {
    Solution solution;
    ItemId break_item_id;
};

// The break solution and item of the parameters' full sort, else of their partial sort, else
// of a partial sort built here (which refuses an instance whose items all fit).
inline BreakSolution break_solution_of(const Instance& instance, const BreakSolutionParameters& parameters)
{
    if (parameters.full_sort != nullptr)
        return {parameters.full_sort->break_solution(), parameters.full_sort->break_item_id()};
    if (parameters.partial_sort != nullptr)
        return {parameters.partial_sort->break_solution(), parameters.partial_sort->break_item_id()};
    const PartialSort partial_sort(instance);
    return {partial_sort.break_solution(), partial_sort.break_item_id()};
}

}  // namespace knapsack::detail
