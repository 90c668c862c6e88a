// The job runners of the optimiser: each builds its algorithm's parameters (silent, stopped
// by the caller's timer and by the formatter's end flag), runs it, and passes its solutions and
// bounds to the formatter with the algorithm's comment.

#include "rectangle/algorithms/dichotomic_search.hpp"
#include "rectangle/algorithms/sequential_value_correction.hpp"
#include "rectangle/onedimensional/column_generation.hpp"
#include "rectangle/onedimensional/instance_builder.hpp"
#include "rectangle/onedimensional/milp_assignment.hpp"
#include "rectangle/onedimensional/nested_parameters.hpp"
#include "rectangle/onedimensional/optimize.hpp"
#include "rectangle/onedimensional/tree_search.hpp"
#include "rectangle/packing/growing_passes.hpp"

#include <sstream>
#include <string>

namespace packing::onedimensional {
namespace {

using ValueCorrectionParameters = SequentialValueCorrectionParameters<Instance, Solution, Output>;
using ValueCorrectionOutput = SequentialValueCorrectionOutput<Instance, Solution, Output>;
using DichotomicParameters = DichotomicSearchParameters<Instance, Solution, Output>;
using DichotomicOutput = DichotomicSearchOutput<Instance, Solution, Output>;
using Pool = SolutionPool<Instance, Solution>;

// Called by the runners on fresh parameters before they add their own settings. The end flag is
// added after the timer is assigned, as the assignment would otherwise overwrite it.
template <typename AlgorithmParameters>
void silence(AlgorithmParameters& algorithm, const OptimizeParameters& parameters, const AlgorithmFormatter& formatter)
{
    algorithm.verbosity_level = 0;
    algorithm.timer = parameters.timer;
    algorithm.timer.add_end_boolean(formatter.end_flag());
}

// A sub-problem of a meta-algorithm, solved by the optimiser itself, not anytime, with the
// tree-search queue size given (and, for the dichotomic search's bin packings, the tree search).
Pool solve_subproblem(const Instance& sub_instance, const OptimizeParameters& parameters,
                      const AlgorithmFormatter& formatter, std::int64_t queue_size, bool tree_search)
{
    // Handing on the end flag lets the nested run stop together with the algorithm that waits for
    // it.
    OptimizeParameters sub_parameters = nested_parameters(parameters, formatter.end_flag());
    sub_parameters.optimization_mode = subproblem_mode(parameters.optimization_mode);
    sub_parameters.not_anytime_tree_search_queue_size = queue_size;
    // False leaves the tree search unrequested rather than forbidden: `choose_algorithms` turns it
    // on for a sub-instance of at most one bin when the assignment model is off as well.
    sub_parameters.use_tree_search = tree_search;
    // The bounds in the output are dropped with the rest: they concern the sub-instance, not the
    // instance being solved.
    return optimize(sub_instance, sub_parameters).solution_pool;
}

// Shared by two runners that differ in their parameters: one iteration per call for the sequential
// single knapsack, many for the value correction.
ValueCorrectionOutput run_value_correction(const Instance& instance, const OneBinSubproblemSolve<Instance, Solution>& kp_solve,
                                           const ValueCorrectionParameters& parameters)
{
    return sequential_value_correction<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
        instance, kp_solve, parameters);
}

// The stop test given to `run_growing_passes`; either the formatter's end or the caller's timer is
// enough.
bool ended(const OptimizeParameters& parameters, const AlgorithmFormatter& formatter)
{
    return formatter.ended() || parameters.timer.needs_to_end();
}

}  // namespace

// The callback is the one way out for the results, since what `tree_search` returns is not read.
// It holds the formatter by reference, so the search has to be over when the runner returns.
void run_tree_search(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    TreeSearchParameters search;
    silence(search, parameters, formatter);
    search.guide_ids = parameters.tree_search_guides;
    search.optimization_mode = parameters.optimization_mode;
    search.not_anytime_queue_size = parameters.not_anytime_tree_search_queue_size;
    search.json_search_tree_path = parameters.json_search_tree_path;
    search.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "TS " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };
    tree_search(instance, search);
}

// Each pass is a value correction cut down to one iteration, which fills the bins through knapsack
// sub-problems. Nothing is carried from one pass to the next: they differ in the queue size handed
// in by `run_growing_passes`, which is also written into the comment of the solution.
void run_sequential_single_knapsack(const Instance& instance, const OptimizeParameters& parameters,
                                    AlgorithmFormatter& formatter)
{
    run_growing_passes(
        parameters.optimization_mode, parameters.not_anytime_ssk_subproblem_queue_size,
        [&](std::int64_t queue_size) {
            ValueCorrectionParameters value_correction;
            silence(value_correction, parameters, formatter);
            value_correction.maximum_number_of_iterations = 1;
            value_correction.initial_value_exponent = 1.0;
            // Solutions alone go to the formatter here, as in the value correction and the
            // dichotomic search; the tree search, the column generation and the assignment model
            // pass bounds too.
            value_correction.new_solution_callback = [&formatter, queue_size](const Output& output) {
                formatter.update_solution(output.solution_pool.best(), "SSK q " + std::to_string(queue_size));
            };
            run_value_correction(
                instance,
                [&](const Instance& knapsack) {
                    return solve_subproblem(knapsack, parameters, formatter, queue_size, false);
                },
                value_correction);
            // This runner has no result after which a further pass would be pointless, unlike the
            // dichotomic search, so it does not ask to stop.
            return true;
        },
        [&]() { return ended(parameters, formatter); });
}

// One run with a fixed sub-problem queue size, in contrast to the growing passes of the
// single-knapsack runner: progress comes from the iterations inside the algorithm.
void run_sequential_value_correction(const Instance& instance, const OptimizeParameters& parameters,
                                     AlgorithmFormatter& formatter)
{
    ValueCorrectionParameters value_correction;
    silence(value_correction, parameters, formatter);
    // In anytime mode the iteration limit keeps its default; in the other modes the given count
    // limits the work, whatever time is left.
    if (parameters.optimization_mode != OptimizationMode::Anytime)
        value_correction.maximum_number_of_iterations = parameters.not_anytime_svc_number_of_iterations;
    value_correction.new_solution_callback = [&formatter](const Output& output) {
        // The callback is declared with the base output, while the iteration count belongs to the
        // derived one. A reference cast throws `std::bad_cast` on a mismatch, so the algorithm has
        // to report with its own output type.
        formatter.update_solution(output.solution_pool.best(),
                                  "SVC it " + std::to_string(dynamic_cast<const ValueCorrectionOutput&>(output)
                                                                 .number_of_iterations));
    };
    run_value_correction(
        instance,
        [&](const Instance& knapsack) {
            return solve_subproblem(knapsack, parameters, formatter, parameters.svc_subproblem_queue_size, false);
        },
        value_correction);
}

void run_dichotomic_search(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter)
{
    // Without item types the search returns at once: repeating it would spin.
    if (instance.number_of_item_types() == 0)
        return;
    // Each pass starts from the best waste percentage of the pass before.
    double maximum_waste_percentage = std::numeric_limits<double>::infinity();
    // The waste limit lives outside the pass and is captured by reference, so a pass reads what
    // the one before wrote: if the first, started from infinity, ends with an upper bound of 0.2,
    // the second starts from 0.2.
    run_growing_passes(
        parameters.optimization_mode, parameters.not_anytime_ds_subproblem_queue_size,
        [&](std::int64_t queue_size) {
            DichotomicParameters search;
            silence(search, parameters, formatter);
            search.maximum_waste_percentage = maximum_waste_percentage;
            search.new_solution_callback = [&formatter, queue_size](const Output& output) {
                // A stream writes a waste of 0.5 as `0.5`, where `std::to_string` would give
                // `0.500000`.
                std::ostringstream comment;
                comment << "DS q " << queue_size << " w "
                        << dynamic_cast<const DichotomicOutput&>(output).waste_percentage;
                formatter.update_solution(output.solution_pool.best(), comment.str());
            };
            // The output is kept, unlike in the other runners, because its upper bound on the
            // waste feeds the next pass and decides whether there is one.
            const DichotomicOutput output = dichotomic_search<Instance, InstanceBuilder, Solution, AlgorithmFormatter, Output>(
                instance,
                [&](const Instance& bin_packing) {
                    // The tree search is requested outright, as a bin packing with several bins
                    // could otherwise be left to the choice by the instance's shape.
                    return solve_subproblem(bin_packing, parameters, formatter, queue_size, true);
                },
                search);
            maximum_waste_percentage = output.waste_percentage_upper_bound;
            // A pass that starts with its bounds this close probes nothing: repeating it would
            // only spin until the time limit.
            return output.waste_percentage_upper_bound > kWastePercentageGap;
        },
        [&]() { return ended(parameters, formatter); });
}

void run_column_generation(const Instance& instance, const OptimizeParameters& parameters,
                           AlgorithmFormatter& formatter, std::int64_t bound)
{
    ColumnGenerationParameters heuristic;
    silence(heuristic, parameters, formatter);
    heuristic.optimization_mode = parameters.optimization_mode;
    // These three are fixed here, and the caller's parameters have no way to turn them on.
    heuristic.internal_diving = columngeneration::ActivationMode::Never;
    heuristic.rounding_heuristic = columngeneration::ActivationMode::Never;
    heuristic.cutting_planes = columngeneration::ActivationMode::Never;
    heuristic.linear_programming_solver_name = parameters.linear_programming_solver;
    heuristic.solve_bin_packing_as_feasibility = false;
    heuristic.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "CG " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };
    // Each pricing knapsack is solved by the optimiser itself, stopped by the caller's timer
    // only, with the pricing queue size.
    const auto pricing = [&parameters](const Instance& knapsack, columngeneration::PricingSolver::PricingType) {
        // `nullptr` stands where `solve_subproblem` passes the end flag. Once the flag is raised,
        // a pricing under way is not cut short by it; the heuristic around it sees the flag
        // through the timer set in `silence`. The pricing type is ignored, so all pricings are
        // solved with the same settings.
        OptimizeParameters knapsack_parameters = nested_parameters(parameters, nullptr);
        knapsack_parameters.optimization_mode = subproblem_mode(parameters.optimization_mode);
        knapsack_parameters.not_anytime_tree_search_queue_size = parameters.pricing_subproblem_queue_size;
        // The whole output goes back, not just the pool as in `solve_subproblem`, so the
        // knapsack's bounds travel with its solutions.
        return optimize(knapsack, knapsack_parameters);
    };
    column_generation_heuristic(instance, pricing, heuristic, bound);
}

void run_milp_assignment(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter,
                         std::int64_t bound)
{
    MilpAssignmentParameters assignment;
    silence(assignment, parameters, formatter);
    assignment.optimization_mode = parameters.optimization_mode;
    assignment.linear_programming_solver = parameters.linear_programming_solver;
    // Without a path the prefix keeps its default. Otherwise the suffix tells this model's files
    // from others under the same path: `out/m` becomes `out/m_milp_assignment`.
    if (!parameters.model_path.empty())
        assignment.model_file_prefix = parameters.model_path + "_milp_assignment";
    assignment.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "MA " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };
    milp_assignment(instance, assignment, bound);
}

// Built on the first call, which the language guards between threads, and shared from then on. The
// initialiser goes by position, so its order has to follow the members of `AlgorithmRunners`: the
// first four functions have one signature and the next two another, and a swap within either set
// would still compile. The last member is left empty.
const AlgorithmRunners& engine_algorithm_runners()
{
    static const AlgorithmRunners runners = {run_tree_search,
                                             run_sequential_single_knapsack,
                                             run_sequential_value_correction,
                                             run_dichotomic_search,
                                             run_column_generation,
                                             run_milp_assignment,
                                             {}};
    return runners;
}

}  // namespace packing::onedimensional
