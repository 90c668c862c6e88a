#include "rectangle/optimizer/algorithm_wrappers.hpp"

#include "rectangle/algorithms/sequential_value_correction.hpp"
#include "rectangle/instance/instance_builder.hpp"
#include "rectangle/optimizer/optimize.hpp"
#include "rectangle/optimizer/pass_cut.hpp"
#include "rectangle/optimizer/subproblem_parameters.hpp"
#include "rectangle/packing/growing_passes.hpp"

#include <algorithm>
#include <atomic>
#include <string>

namespace packing::rectangle {
namespace {

using ValueCorrectionParameters = SequentialValueCorrectionParameters<Instance, Solution, Output>;
using ValueCorrectionOutput = SequentialValueCorrectionOutput<Instance, Solution, Output>;
using Pool = SolutionPool<Instance, Solution>;

ValueCorrectionOutput run_value_correction(const Instance& instance, const OneBinSubproblemSolve<Instance, Solution>& kp_solve,
                                           const ValueCorrectionParameters& parameters)
{
    return sequential_value_correction<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
        instance, kp_solve, parameters);
}

// The parameters both variants share: silent, stopped with the caller and with the formatter.
ValueCorrectionParameters value_correction_parameters(const OptimizeParameters& parameters,
                                                      const AlgorithmFormatter& formatter)
{
    ValueCorrectionParameters value_correction;
    value_correction.verbosity_level = 0;
    value_correction.timer = parameters.timer;
    value_correction.timer.add_end_boolean(formatter.end_flag());
    return value_correction;
}

// The one-bin knapsack of a value-correction step, solved by the optimiser itself with the
// given tree-search and maximal-spaces queue sizes, its blocks taken from `blocks` (if any) when
// an equal knapsack had them built.
Pool solve_knapsack(const Instance& knapsack, const OptimizeParameters& parameters, const AlgorithmFormatter& formatter,
                    std::int64_t queue_size, std::int64_t maximal_spaces_queue_size, BlockListCache* blocks)
{
    OptimizeParameters knapsack_parameters = subproblem_parameters(parameters, formatter);
    knapsack_parameters.not_anytime_tree_search_queue_size = queue_size;
    knapsack_parameters.tree_search_maximal_spaces_queue_size = maximal_spaces_queue_size;
    knapsack_parameters.block_list_cache = blocks;
    return optimize(knapsack, knapsack_parameters).solution_pool;
}

}  // namespace

void run_sequential_value_correction(const Instance& instance, const OptimizeParameters& parameters,
                                     AlgorithmFormatter& formatter)
{
    // Passes of single iterations whose knapsacks search ever wider: 1, 2, 4, ... in the
    // anytime mode, one pass with the configured widths otherwise.
    const bool anytime = parameters.optimization_mode == OptimizationMode::Anytime;
    // Every pass starts from the same values, so it solves the knapsacks of the previous pass
    // again for as long as its bins come out the same: their blocks are built once.
    BlockListCache blocks;
    run_growing_passes(
        parameters.optimization_mode, parameters.not_anytime_sequential_single_knapsack_queue_size,
        [&](std::int64_t queue_size) {
            const std::int64_t maximal_spaces_queue_size =
                anytime ? queue_size : parameters.not_anytime_sequential_single_knapsack_maximal_spaces_queue_size;
            ValueCorrectionParameters value_correction = value_correction_parameters(parameters, formatter);
            value_correction.maximum_number_of_iterations = 1;
            value_correction.initial_value_exponent = 1.0;
            value_correction.new_solution_callback = [&formatter, queue_size](const Output& output) {
                formatter.update_solution(output.solution_pool.best(), "SSK q " + std::to_string(queue_size));
            };
            // A pass that can no longer beat the best packing ends before its next knapsack,
            // as if its time were up, and the next, wider pass starts: the passes of a
            // perfect packing are given up at their first bin with waste.
            std::atomic<bool> given_up = false;
            value_correction.timer.add_end_boolean(&given_up);
            BinCount bin_steps = 0;
            run_value_correction(
                instance,
                [&](const Instance& knapsack) {
                    // Each bin step solves one knapsack; the last bin of BinPackingWithLeftovers
                    // also solves one problem of that objective, which starts no bin.
                    if (knapsack.objective() == Objective::Knapsack) {
                        if (construction_cannot_improve(instance, bin_steps, knapsack.total_item_area(),
                                                        formatter.best_feasible_number_of_bins())) {
                            given_up = true;
                            return Pool(knapsack, 1);
                        }
                        ++bin_steps;
                    }
                    return solve_knapsack(knapsack, parameters, formatter, queue_size, maximal_spaces_queue_size,
                                          &blocks);
                },
                value_correction);
            return true;
        },
        [&]() { return formatter.ended() || parameters.timer.needs_to_end(); });
}

void run_sequential_value_correction_2(const Instance& instance, const OptimizeParameters& parameters,
                                       AlgorithmFormatter& formatter)
{
    ValueCorrectionParameters value_correction = value_correction_parameters(parameters, formatter);
    if (parameters.optimization_mode != OptimizationMode::Anytime)
        value_correction.maximum_number_of_iterations = parameters.not_anytime_sequential_value_correction_iterations;
    value_correction.initial_value_exponent = 1.1;
    value_correction.new_solution_callback = [&formatter](const Output& output) {
        const auto& value_correction_output = dynamic_cast<const ValueCorrectionOutput&>(output);
        formatter.update_solution(output.solution_pool.best(),
                                  "SVC it " + std::to_string(value_correction_output.number_of_iterations));
    };
    run_value_correction(
        instance,
        [&](const Instance& knapsack) {
            return solve_knapsack(knapsack, parameters, formatter,
                                  parameters.sequential_value_correction_subproblem_queue_size,
                                  parameters.sequential_value_correction_subproblem_maximal_spaces_queue_size, nullptr);
        },
        value_correction);
}

}  // namespace packing::rectangle
