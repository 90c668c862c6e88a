#include "rectangle/optimizer/optimize.hpp"

#include "rectangle/optimizer/algorithm_choice.hpp"
#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/optimizer/cheap_bounds.hpp"
#include "rectangle/optimizer/greedy_skyline.hpp"
#include "rectangle/packing/algorithm_jobs.hpp"
#include "rectangle/optimizer/job_context.hpp"
#include "rectangle/optimizer/last_bin_post_process.hpp"
#include "rectangle/reduction/reduction.hpp"
#include "rectangle/optimizer/trivial_bounds.hpp"
#include "rectangle/packing/memory_watchdog.hpp"

#include <vector>

namespace packing::rectangle {
namespace {

// An item type with copies that fits no bin makes every packing incomplete; a knapsack may
// leave it out.
bool some_item_fits_no_bin(const Instance& instance)
{
    if (instance.objective() == Objective::Knapsack)
        return false;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        if (instance.item_type(item_type_id).copies != 0 && !instance.item_type_fits_some_bin(item_type_id))
            return true;
    return false;
}

// Items that together cover more than all the bins can hold never all fit, however they are
// packed; this settles an instance before any search, which could only run out of time on it.
// Only where the bins are given and every item must go into them: an open dimension grows its
// bin, and a knapsack may leave items out.
bool items_exceed_bin_area(const Instance& instance)
{
    switch (instance.objective()) {
    case Objective::BinPacking:
    case Objective::BinPackingWithLeftovers:
    case Objective::VariableSizedBinPacking:
    case Objective::Feasibility:
        return instance.total_item_area() > instance.total_bin_area();
    default:
        return false;
    }
}

// Adds the job of an algorithm the engine carries.
void add_job(JobList& jobs, const Instance& instance, const AlgorithmWrapper& wrapper)
{
    if (wrapper)
        jobs.add([&instance, &wrapper](const OptimizeParameters& parameters, AlgorithmFormatter& formatter) {
            wrapper(instance, parameters, formatter);
        });
}

// `others_beside_tree_search` is set once every job is created; the tree-search job reads it
// when it runs.
void create_jobs(const Instance& instance, const AlgorithmChoice& choice, const AlgorithmWrappers& algorithms,
                 const Output& output, JobList& jobs, const bool& others_beside_tree_search)
{
    const AlgorithmSwitches& on = choice.switches;
    // The maximal-spaces search is the choice for a single bin of small items; a build without
    // it packs that bin with the skyline search instead of leaving it empty.
    const bool skyline_for_maximal_spaces =
        on.tree_search_maximal_spaces && !algorithms.tree_search_maximal_spaces && !on.tree_search;
    // The tree search gets its own copy of the parameters with the chosen directions, and
    // learns whether other jobs share the processor with it.
    if ((on.tree_search || skyline_for_maximal_spaces) && algorithms.tree_search)
        jobs.add([&instance, &wrapper = algorithms.tree_search, directions = choice.tree_search_directions,
                  &others_beside_tree_search](const OptimizeParameters& parameters, AlgorithmFormatter& formatter) {
            OptimizeParameters own = parameters;
            if (!directions.empty())
                own.tree_search_directions = directions;
            own.tree_search_beside_other_jobs = others_beside_tree_search;
            wrapper(instance, own, formatter);
        });
    if (on.tree_search_maximal_spaces)
        add_job(jobs, instance, algorithms.tree_search_maximal_spaces);
    if (on.benders_decomposition)
        add_job(jobs, instance, algorithms.benders_decomposition);
    if (on.benders_decomposition_contiguity)
        add_job(jobs, instance, algorithms.benders_decomposition_contiguity);
    if (on.sequential_single_knapsack)
        add_job(jobs, instance, algorithms.sequential_single_knapsack);
    if (on.sequential_value_correction)
        add_job(jobs, instance, algorithms.sequential_value_correction);
    if (on.dichotomic_search)
        add_job(jobs, instance, algorithms.dichotomic_search);
    // The column generation starts from the bin-packing bound known when its job is created;
    // its pricing sub-runs use the same algorithms.
    if (on.column_generation && algorithms.column_generation)
        jobs.add([&instance, &algorithms, bound = output.bin_packing_bound](const OptimizeParameters& parameters,
                                                                            AlgorithmFormatter& formatter) {
            algorithms.column_generation(instance, parameters, formatter, bound, algorithms);
        });
    if (on.conservative_scales)
        add_job(jobs, instance, algorithms.conservative_scales);
    if (on.bar_relaxation)
        add_job(jobs, instance, algorithms.bar_relaxation);
}

// Reduces the instance and solves the reduced one with a nested call, which runs the bounds and
// the algorithms. Every solution and bound of that call is reported to `formatter` as one of
// the caller's instance: solutions mapped back, bin bounds raised by the bins the reduction
// filled itself.
void optimize_reduced(const Instance& instance, const OptimizeParameters& parameters,
                      const AlgorithmWrappers& algorithms, AlgorithmFormatter& formatter)
{
    ReductionParameters reduction_parameters = parameters.reduction_parameters;
    reduction_parameters.timer = parameters.timer;
    reduction_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
    const Reduction reduction(instance, reduction_parameters, algorithms);
    if (reduction.infeasible()) {
        formatter.update_infeasible();
        return;
    }

    const auto report = [&instance, &reduction, &formatter](const Output& reduced_output) {
        formatter.update_solution(reduction.unreduce_solution(reduced_output.solution_pool.best()),
                                  reduced_output.solution_pool.best_comment());
        Output bounds(instance);
        bounds.time = reduced_output.time;
        bounds.knapsack_bound = reduced_output.knapsack_bound;
        bounds.bin_packing_bound = reduced_output.bin_packing_bound;
        bounds.variable_sized_bin_packing_bound = reduced_output.variable_sized_bin_packing_bound;
        bounds.open_dimension_x_bound = reduced_output.open_dimension_x_bound;
        bounds.open_dimension_y_bound = reduced_output.open_dimension_y_bound;
        bounds.is_proven_infeasible = reduced_output.is_proven_infeasible;
        const BinCount fixed_bins = reduction.number_of_fixed_bins();
        if (fixed_bins > 0) {
            bounds.bin_packing_bound += fixed_bins;
            bounds.variable_sized_bin_packing_bound += static_cast<double>(fixed_bins) * instance.bin_type(0).cost;
        }
        formatter.update_bounds(bounds);
    };
    OptimizeParameters reduced_parameters = parameters;
    reduced_parameters.verbosity_level = 0;
    reduced_parameters.reduction_parameters.reduce = false;
    reduced_parameters.greedy_packing_first = false;
    reduced_parameters.new_solution_callback = report;
    report(optimize(reduction.instance(), reduced_parameters, algorithms));
}

}  // namespace

Output optimize(const Instance& instance, const OptimizeParameters& parameters)
{
    return optimize(instance, parameters, engine_algorithm_wrappers());
}

Output optimize(const Instance& instance, const OptimizeParameters& parameters, const AlgorithmWrappers& algorithms)
{
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    if (some_item_fits_no_bin(instance) || items_exceed_bin_area(instance))
        formatter.update_infeasible();
    if (output.is_proven_infeasible) {
        formatter.end();
        return output;
    }

    if (parameters.greedy_packing_first)
        if (const std::optional<Solution> greedy = greedy_skyline_packing(instance, parameters.timer))
            formatter.update_solution(*greedy, "greedy skyline");

    if (parameters.reduction_parameters.reduce) {
        optimize_reduced(instance, parameters, algorithms, formatter);
        formatter.end();
        return output;
    }

    update_trivial_bounds(instance, formatter);
    // Nothing new starts after the time limit: on 100,000 item types the bounds below take
    // seconds, and a reduction may have used the whole limit before this call.
    if (parameters.timer.needs_to_end()) {
        formatter.end();
        return output;
    }
    const Objective objective = instance.objective();
    if (objective == Objective::BinPacking || objective == Objective::BinPackingWithLeftovers
        || objective == Objective::Knapsack || objective == Objective::VariableSizedBinPacking
        || objective == Objective::Feasibility)
        optimize_onedimensional_bound(instance, parameters, formatter);
    if ((objective == Objective::BinPacking || objective == Objective::Knapsack || objective == Objective::Feasibility)
        && instance.number_of_bin_types() == 1
        && (parameters.dual_feasible_functions_on_large_instances || instance.number_of_items() <= 100))
        optimize_dual_feasible_functions(instance, parameters, formatter);
    if (formatter.ended() || parameters.timer.needs_to_end()) {
        formatter.end();
        return output;
    }

    const AlgorithmChoice choice = choose_algorithms(instance, parameters);
    JobContext context(instance, parameters, formatter, output);
    JobList jobs(context);
    bool others_beside_tree_search = false;
    create_jobs(instance, choice, algorithms, output, jobs, others_beside_tree_search);
    others_beside_tree_search = jobs.jobs().size() > 1;
    run_watched_jobs(jobs.jobs(), parameters.optimization_mode != OptimizationMode::NotAnytimeSequential,
                     memory_watch(formatter, parameters));
    rethrow_latest_failure(jobs.slots());
    if (context.deterministic())
        context.merge_job_outputs();

    post_process_last_bin(instance, parameters, output, formatter, algorithms);
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
