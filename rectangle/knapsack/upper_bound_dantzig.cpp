/*
 * Computes an upper bound on the profit from the break solution and the break item, and reports it
 * through an AlgorithmFormatter, which writes it into the returned Output.
 */
#include "rectangle/knapsack/upper_bound_dantzig.hpp"

#include "rectangle/knapsack/algorithm_formatter.hpp"
#include "rectangle/knapsack/detail/break_solution.hpp"

namespace knapsack {

Output upper_bound_dantzig(const Instance& instance, const UpperBoundDantzigParameters& parameters)
{
    Output output(instance);
    AlgorithmFormatter formatter(parameters, output);
    formatter.start("Dantzig upper bound");
    // A total weight equal to the capacity goes to the other branch: everything fits, so no break
    // item exists.
    if (instance.capacity() < instance.total_item_weight()) {
        const detail::BreakSolution start = detail::break_solution_of(instance, parameters);
        formatter.update_bound(upper_bound_with_item(instance, start.solution.profit(), start.solution.weight(),
                                                     start.break_item_id),
                               "algorithm end (bound)");
    } else {
        formatter.update_bound(instance.total_item_profit(), "all items fit");
    }
    formatter.end();
    return output;
}

}  // namespace knapsack
