/*
 * Solves one packing instance and gathers every solution and bound in a single output through one
 * formatter. A call either reduces the instance and hands the smaller one to a nested call, or
 * computes trivial bounds and runs the chosen algorithms as jobs. The jobs hold references to the
 * job context and leave their exceptions in slots, which are examined once all jobs have ended and
 * the memory watchdog has been joined. Deterministic runs merge the job outputs after that, and
 * the last bin is post-processed at the very end.
 */
#include "rectangle/optimize.hpp"

#include "rectangle/algorithm_choice.hpp"
#include "rectangle/algorithm_formatter.hpp"
#include "rectangle/algorithm_jobs.hpp"
#include "rectangle/job_context.hpp"
#include "rectangle/last_bin_post_process.hpp"
#include "rectangle/memory_watchdog.hpp"
#include "rectangle/reduction.hpp"
#include "rectangle/trivial_bounds.hpp"

#include <thread>
#include <vector>

namespace packing::rectangle {
namespace {

// An item type with copies that fits no bin makes every packing incomplete; a knapsack may
// leave it out.
bool some_item_fits_no_bin(const Instance& instance)
{
    if (instance.objective() == Objective::Knapsack)
        return false;
    // A type with zero copies asks for nothing to be packed, so it is skipped even when it fits
    // nowhere.
    for (ItemTypeId item_type_id = 0; item_type_id < instance.number_of_item_types(); ++item_type_id)
        if (instance.item_type(item_type_id).copies != 0 && !instance.item_type_fits_some_bin(item_type_id))
            return true;
    return false;
}

// The jobs of one optimiser call, each with its exception slot, in creation order.
class JobList {
public:
    // Only references are kept, so the instance and the context must outlive the list and the jobs
    // it creates.
    JobList(const Instance& instance, JobContext& context) : instance_(instance), context_(context) {}

    void add(const AlgorithmWrapper& wrapper)
    {
        // An empty wrapper means the algorithm is unavailable. Leaving before next_job() keeps it
        // from taking a reporting or an exception slot.
        if (!wrapper)
            return;
        const JobContext::JobReporting reporting = context_.next_job();
        // The job keeps this pointer while later calls add more slots, so growing the container
        // must not move the existing ones.
        std::exception_ptr* slot = add_exception_slot(slots_);
        jobs_.push_back(guarded_job(slot, [&instance = instance_, &parameters = reporting.parameters,
                                           &formatter = reporting.formatter, &wrapper]() {
            wrapper(instance, parameters, formatter);
        }));
    }

    // The tree search gets its own copy of the parameters with the chosen directions.
    void add_tree_search(const AlgorithmWrapper& wrapper, const std::vector<Direction>& directions)
    {
        if (!wrapper)
            return;
        const JobContext::JobReporting reporting = context_.next_job();
        OptimizeParameters parameters = reporting.parameters;
        // An empty choice means no preference: the directions already in the parameters stay in
        // force.
        if (!directions.empty())
            parameters.tree_search_directions = directions;
        std::exception_ptr* slot = add_exception_slot(slots_);
        // The adjusted parameters are local to this call, so the closure must own them; a
        // reference would dangle before the job starts.
        jobs_.push_back(guarded_job(slot, [&instance = instance_, parameters = std::move(parameters),
                                           &formatter = reporting.formatter, &wrapper]() {
            wrapper(instance, parameters, formatter);
        }));
    }

    // The bound is captured by value when the job is created, so improvements other jobs make
    // later do not reach the wrapper through this argument.
    void add_column_generation(const ColumnGenerationWrapper& wrapper, BinCount initial_bin_packing_bound)
    {
        if (!wrapper)
            return;
        const JobContext::JobReporting reporting = context_.next_job();
        std::exception_ptr* slot = add_exception_slot(slots_);
        jobs_.push_back(guarded_job(slot, [&instance = instance_, &parameters = reporting.parameters,
                                           &formatter = reporting.formatter, &wrapper, initial_bin_packing_bound]() {
            wrapper(instance, parameters, formatter, initial_bin_packing_bound);
        }));
    }

    const std::vector<AlgorithmJob>& jobs() const { return jobs_; }
    const ExceptionSlots& slots() const { return slots_; }

private:
    const Instance& instance_;
    JobContext& context_;
    ExceptionSlots slots_;
    std::vector<AlgorithmJob> jobs_;
};

void create_jobs(const AlgorithmChoice& choice, const AlgorithmWrappers& algorithms, const Output& output,
                 JobList& jobs)
{
    const AlgorithmSwitches& on = choice.switches;
    // The maximal-spaces search is the choice for a single bin of small items; a build without
    // it packs that bin with the skyline search instead of leaving it empty.
    const bool skyline_for_maximal_spaces =
        on.tree_search_maximal_spaces && !algorithms.tree_search_maximal_spaces && !on.tree_search;
    // When the skyline search stands in for the missing maximal-spaces search, the empty
    // maximal-spaces wrapper adds no job below, so the bin still gets one search instead of two.
    if (on.tree_search || skyline_for_maximal_spaces)
        jobs.add_tree_search(algorithms.tree_search, choice.tree_search_directions);
    if (on.tree_search_maximal_spaces)
        jobs.add(algorithms.tree_search_maximal_spaces);
    if (on.benders_decomposition)
        jobs.add(algorithms.benders_decomposition);
    if (on.benders_decomposition_contiguity)
        jobs.add(algorithms.benders_decomposition_contiguity);
    if (on.sequential_single_knapsack)
        jobs.add(algorithms.sequential_single_knapsack);
    if (on.sequential_value_correction)
        jobs.add(algorithms.sequential_value_correction);
    if (on.dichotomic_search)
        jobs.add(algorithms.dichotomic_search);
    if (on.column_generation)
        jobs.add_column_generation(algorithms.column_generation, output.bin_packing_bound);
    if (on.conservative_scales)
        jobs.add(algorithms.conservative_scales);
    if (on.bar_relaxation)
        jobs.add(algorithms.bar_relaxation);
}

// Reduces the instance and solves the reduced one with a nested call, which runs the bounds and
// the algorithms. Every solution and bound of that call is reported to `formatter` as one of
// the caller's instance: solutions mapped back, bin bounds raised by the bins the reduction
// filled itself.
void optimize_reduced(const Instance& instance, const OptimizeParameters& parameters,
                      const AlgorithmWrappers& algorithms, AlgorithmFormatter& formatter)
{
    ReductionParameters reduction_parameters = parameters.reduction_parameters;
    // The reduction runs under this call's timer and solver name, whatever its own parameters
    // carried.
    reduction_parameters.timer = parameters.timer;
    reduction_parameters.linear_programming_solver_name = parameters.linear_programming_solver_name;
    const Reduction reduction(instance, reduction_parameters, algorithms);
    if (reduction.infeasible()) {
        formatter.update_infeasible();
        return;
    }

    // Serves both as the nested call's solution callback and for its final output. Bounds go into
    // a fresh output so that the reduced one stays unchanged. With 2 fixed bins and a first bin
    // type costing 3, a bound of 5 bins becomes 7 and a cost bound of 15 becomes 21.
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
    // Without this the nested call would take the reduction branch again and recurse without end.
    reduced_parameters.reduction_parameters.reduce = false;
    // Replaces the caller's callback, which would otherwise receive solutions of the reduced
    // instance.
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

    if (some_item_fits_no_bin(instance))
        formatter.update_infeasible();
    // Stops before the reduction and the bounds, as nothing they find could change the verdict.
    if (output.is_proven_infeasible) {
        formatter.end();
        return output;
    }

    if (parameters.reduction_parameters.reduce) {
        optimize_reduced(instance, parameters, algorithms, formatter);
        formatter.end();
        return output;
    }

    update_trivial_bounds(instance, formatter);
    // The trivial bounds may already settle the instance or the time may be up; either way no job
    // is created.
    if (formatter.ended() || parameters.timer.needs_to_end()) {
        formatter.end();
        return output;
    }

    const AlgorithmChoice choice = choose_algorithms(instance, parameters);
    // The job list refers to the context, so the context is declared first and destroyed after it.
    JobContext context(instance, parameters, formatter, output);
    JobList jobs(instance, context);
    create_jobs(choice, algorithms, output, jobs);

    std::thread watchdog;
    // A limit below 1 starts no watchdog. The thread object then stays unjoinable, which is what
    // the joinable() tests below rely on.
    if (parameters.memory_limit >= 1)
        watchdog = start_memory_watchdog(formatter, parameters);
    JobRunnerHooks hooks;
    hooks.stop_started_jobs = [&formatter]() { formatter.set_end(); };
    // Destroying a joinable std::thread terminates the program, so the watchdog must be joined
    // before an exception leaves this function. The end is set first because the join waits until
    // the watchdog returns.
    try {
        run_algorithm_jobs(jobs.jobs(), parameters.optimization_mode != OptimizationMode::NotAnytimeSequential, hooks);
    } catch (...) {
        if (watchdog.joinable()) {
            formatter.set_end();
            watchdog.join();
        }
        throw;
    }
    if (watchdog.joinable()) {
        formatter.set_end();
        watchdog.join();
    }
    // Comes after the join, so a job's exception cannot leave while the watchdog runs, and before
    // the merge, so a failed run merges nothing.
    rethrow_latest_failure(jobs.slots());

    // Merging here, on one thread and in the order of the job outputs, keeps the result
    // independent of which job finished first.
    if (context.deterministic()) {
        for (const Output& job_output : context.job_outputs()) {
            formatter.update_solution(job_output.solution_pool.best(), job_output.solution_pool.best_comment());
            formatter.update_bounds(job_output);
        }
    }

    // Runs after the merge because it works from the output, which must already hold the best
    // solution of all jobs.
    post_process_last_bin(instance, parameters, output, formatter, algorithms);
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
