#include "rectangle/optimizer/algorithm_wrappers.hpp"

#include "rectangle/optimizer/column_generation_heuristic.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/optimizer/subproblem_parameters.hpp"

#include <string>

namespace packing::rectangle {

void run_column_generation(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter, BinCount initial_bin_packing_bound,
                           const AlgorithmWrappers& pricing_algorithms)
{
    ColumnGenerationHeuristicParameters heuristic;
    heuristic.verbosity_level = 0;
    heuristic.timer = parameters.timer;
    heuristic.timer.add_end_boolean(formatter.end_flag());
    heuristic.optimization_mode = parameters.optimization_mode;
    heuristic.linear_programming_solver_name = parameters.linear_programming_solver_name;
    // Subset-row cuts in every round, with the dual pricing they need.
    heuristic.separate_subset_row_cuts = true;
    heuristic.cutting_planes = columngeneration::ActivationMode::Always;
    heuristic.internal_diving = columngeneration::ActivationMode::Initial;
    heuristic.rounding_heuristic = columngeneration::ActivationMode::Initial;
    heuristic.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "CG " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };

    // Each pricing knapsack is solved by the optimiser itself, not anytime, with the column
    // generation's queue sizes; a dual pricing also runs the Benders decomposition, whose
    // bound the pricing's bound term then takes.
    const auto pricing_solve = [&parameters, &formatter, &pricing_algorithms](
                                   const Instance& knapsack, columngeneration::PricingSolver::PricingType type) {
        OptimizeParameters knapsack_parameters = subproblem_parameters(parameters, formatter);
        knapsack_parameters.not_anytime_tree_search_queue_size = parameters.column_generation_subproblem_queue_size;
        knapsack_parameters.tree_search_maximal_spaces_queue_size =
            parameters.column_generation_subproblem_maximal_spaces_queue_size;
        knapsack_parameters.use_benders_decomposition = type == columngeneration::PricingSolver::PricingType::Dual;
        return optimize(knapsack, knapsack_parameters, pricing_algorithms);
    };
    column_generation_heuristic(instance, pricing_solve, heuristic, initial_bin_packing_bound);
}

}  // namespace packing::rectangle
