/*
 * Solves a one-dimensional packing instance, with `optimize` entered a second time when reduction
 * is enabled. The outer call then hands over to `optimize_reduced`, which calls `optimize` on the
 * smaller instance with reduction off and translates what comes back. A call without reduction
 * tries the cheap bounds and the one-bin dynamic programme first, then turns the chosen algorithms
 * into jobs. Each call gathers its results in one `Output`, written through the formatter and read
 * by later steps to decide whether to stop and which bound a job starts from.
 */
#include "rectangle/onedimensional/optimize.hpp"

#include "rectangle/onedimensional/reduction.hpp"
#include "rectangle/packing/job_context.hpp"
#include "rectangle/packing/memory_watchdog.hpp"

#include <algorithm>

namespace packing::onedimensional {

// A job's own output (deterministic mode) starts with the main output's infeasibility and its
// bound of the objective.
void seed_job_output(const Output& main_output, Output& job_output, Objective objective)
{
    if (main_output.is_proven_infeasible)
        job_output.is_proven_infeasible = true;
    // The tighter value wins: the larger of two lower bounds, the smaller of two upper bounds. A
    // job output still at bin bound 0 starts at 12 when the main output has proved 12. Other
    // objectives have no bound field here, so they receive only the infeasibility flag.
    switch (objective) {
    case Objective::BinPacking:
        job_output.bin_packing_bound = std::max(job_output.bin_packing_bound, main_output.bin_packing_bound);
        break;
    case Objective::Knapsack:
        job_output.knapsack_bound = std::min(job_output.knapsack_bound, main_output.knapsack_bound);
        break;
    case Objective::VariableSizedBinPacking:
        job_output.variable_sized_bin_packing_bound =
            std::max(job_output.variable_sized_bin_packing_bound, main_output.variable_sized_bin_packing_bound);
        break;
    default:
        break;
    }
}

namespace {

using JobContext = packing::JobContext<Instance, OptimizeParameters, AlgorithmFormatter, Output>;
using JobList = packing::JobList<JobContext>;

// Outside Knapsack, an item type with copies that fits no bin type makes every packing
// incomplete.
bool some_item_fits_no_bin(const Instance& instance)
{
    // A knapsack may leave items out, so an item that fits nowhere does not rule out a solution.
    if (instance.objective() == Objective::Knapsack)
        return false;
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        if (instance.item_type(item_type_id).copies != 0 && !instance.item_type_fits_some_bin_type(item_type_id))
            return true;
    return false;
}

// With one bin type and a listed objective, 100 items still qualify without the switch, while 101
// need it. The switch does not override the other two conditions.
bool dual_feasible_functions_apply(const Instance& instance, const OptimizeParameters& parameters)
{
    const Objective objective = instance.objective();
    return (objective == Objective::BinPacking || objective == Objective::Feasibility
            || objective == Objective::Knapsack)
           && instance.number_of_bin_types() == 1
           && (parameters.use_dual_feasible_functions || instance.number_of_items() <= 100);
}

// Reduces the instance and solves the reduced one with a nested call, which runs the bounds and
// the algorithms. Every solution and bound of that call reaches `formatter` as one of the
// given instance: solutions mapped back, bin bounds raised by the bins the reduction filled.
void optimize_reduced(const Instance& instance, const OptimizeParameters& parameters,
                      const AlgorithmRunners& runners, AlgorithmFormatter& formatter)
{
    ReductionParameters reduction_parameters = parameters.reduction_parameters;
    reduction_parameters.timer = parameters.timer;
    const Reduction reduction(instance, reduction_parameters);
    if (reduction.infeasible()) {
        formatter.update_infeasible();
        return;
    }

    // Serves both as the nested call's callback and on its final result. It captures locals by
    // reference, which holds because the nested call finishes before this function returns.
    const auto forward = [&instance, &reduction, &formatter](const Output& reduced_output) {
        formatter.update_solution(reduction.unreduce_solution(reduced_output.solution_pool.best()),
                                  reduced_output.solution_pool.best_comment());
        Output bounds(instance);
        bounds.time = reduced_output.time;
        bounds.knapsack_bound = reduced_output.knapsack_bound;
        bounds.variable_sized_bin_packing_bound = reduced_output.variable_sized_bin_packing_bound;
        bounds.is_proven_infeasible = reduced_output.is_proven_infeasible;
        bounds.bin_packing_bound = reduced_output.bin_packing_bound;
        // Fixed bins are absent from the reduced instance: with 3 of them and a reduced bound of
        // 7, the given instance needs at least 10 bins.
        if (reduction.number_of_fixed_bins() > 0)
            bounds.bin_packing_bound += reduction.number_of_fixed_bins();
        formatter.update_bounds(bounds);
    };
    OptimizeParameters reduced_parameters = parameters;
    reduced_parameters.verbosity_level = 0;
    // Without this the nested call would enter `optimize_reduced` again and keep recursing.
    reduced_parameters.reduction_parameters.enabled = false;
    reduced_parameters.new_solution_callback = forward;
    // Forwarding the returned output as well means the final bounds and infeasibility flag reach
    // `formatter` without relying on a last callback.
    forward(optimize(reduction.instance(), reduced_parameters, runners));
}

void create_jobs(const Instance& instance, const AlgorithmSwitches& on, const AlgorithmRunners& runners,
                 const Output& output, JobList& jobs)
{
    const auto add = [&](bool chosen, const AlgorithmRunner& runner) {
        // An empty `std::function` tests false, and calling one would throw. The job keeps
        // references to the instance and the runner, so both must outlive the job list.
        if (chosen && runner)
            jobs.add([&instance, &runner](const OptimizeParameters& parameters, AlgorithmFormatter& formatter) {
                runner(instance, parameters, formatter);
            });
    };
    // These start from the bin-packing bound known when their job is created.
    const auto add_bounded = [&](bool chosen, const BoundedAlgorithmRunner& runner) {
        // The bound is captured by value, so a job starts from the same number however late it
        // runs and whatever other jobs prove meanwhile.
        if (chosen && runner)
            jobs.add([&instance, &runner, bound = output.bin_packing_bound](const OptimizeParameters& parameters,
                                                                           AlgorithmFormatter& formatter) {
                runner(instance, parameters, formatter, bound);
            });
    };
    // The order of these calls is significant: it decides the merge order of private outputs and
    // which failure is raised when several jobs fail.
    add(on.tree_search, runners.tree_search);
    add(on.sequential_single_knapsack, runners.sequential_single_knapsack);
    add(on.sequential_value_correction, runners.sequential_value_correction);
    add(on.dichotomic_search, runners.dichotomic_search);
    add_bounded(on.column_generation, runners.column_generation);
    add_bounded(on.milp_assignment, runners.milp_assignment);
}

}  // namespace

Output optimize(const Instance& instance, const OptimizeParameters& parameters)
{
    return optimize(instance, parameters, engine_algorithm_runners());
}

Output optimize(const Instance& instance, const OptimizeParameters& parameters, const AlgorithmRunners& runners)
{
    Output output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    if (some_item_fits_no_bin(instance))
        formatter.update_infeasible();
    if (output.is_proven_infeasible) {
        formatter.end();
        return output;
    }

    if (parameters.reduction_parameters.enabled) {
        optimize_reduced(instance, parameters, runners, formatter);
        formatter.end();
        return output;
    }

    const auto done = [&]() { return formatter.ended() || parameters.timer.needs_to_end(); };
    update_trivial_bounds(instance, parameters, formatter);
    if (dual_feasible_functions_apply(instance, parameters))
        optimize_dual_feasible_functions(instance, parameters, formatter);
    // The bounds come first because they may already settle the instance, in which case no job is
    // created.
    if (done()) {
        formatter.end();
        return output;
    }
    if (instance.number_of_bins() == 1 && instance.objective() == Objective::Knapsack) {
        // If this does not end the search, control falls through to the jobs.
        optimize_single_bin_knapsack(instance, parameters, formatter);
        if (done()) {
            formatter.end();
            return output;
        }
    }

    const AlgorithmSwitches switches = choose_algorithms(instance, parameters);
    JobContext context(instance, parameters, formatter, output);
    JobList jobs(context);
    // Must follow the bound steps, since the bounded jobs copy `output.bin_packing_bound` here.
    create_jobs(instance, switches, runners, output, jobs);
    run_watched_jobs(jobs.jobs(), parameters.optimization_mode != OptimizationMode::NotAnytimeSequential,
                     memory_watch(formatter, parameters), runners.hooks);
    // Comes before the merge, so after a failure the private outputs are not merged and the
    // exception leaves without a result.
    rethrow_latest_failure(jobs.slots());
    if (context.deterministic())
        context.merge_job_outputs();
    formatter.end();
    return output;
}

}  // namespace packing::onedimensional
