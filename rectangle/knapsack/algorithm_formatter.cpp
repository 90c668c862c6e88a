/*
 * Keeps the best feasible knapsack solution in the output and reports each replacement.
 */
#include "rectangle/knapsack/algorithm_formatter.hpp"

namespace knapsack {

AlgorithmFormatter::AlgorithmFormatter(const Parameters& parameters, Output& output)
    : SolverFormatter<Parameters, Output>(parameters, output,
                                          {36, "           KnapsackEngine           ", 24, 24, 16, 8, false})
{
}

void AlgorithmFormatter::update_solution(const Solution& solution, const std::string& comment)
{
    if (!solution.feasible())
        return;
    // The value can be ahead of the stored solution. With value 100 and stored profit 80, a profit
    // of 100 is accepted and 90 refused; after that only more than 100 is.
    const bool stored_reaches_value = output_.solution.feasible() && output_.solution.profit() == output_.value;
    if (stored_reaches_value ? solution.profit() <= output_.value : solution.profit() < output_.value)
        return;
    output_.time = parameters_.timer.elapsed_time();
    output_.solution = solution;
    output_.value = solution.profit();
    report(comment);
}

}  // namespace knapsack
