/*
 * Searches for packings with several beam searches over the same branching scheme, one for each
 * chosen mix of growth factor, guide and filling direction, and gathers their results in one
 * output. tree_search_runs lists the mixes; tree_search builds a Run for each, points its callback
 * at report and hands the searches to the job runner. Normally the runs report straight into the
 * shared formatter. In the deterministic mode each fills an output of its own, and these are
 * merged in list order after the jobs, so thread timing does not decide the order.
 */
#include "rectangle/tree_search.hpp"

#include "rectangle/algorithm_formatter.hpp"
#include "rectangle/algorithm_jobs.hpp"
#include "rectangle/branching_scheme.hpp"
#include "rectangle/treesearch/iterative_beam_search_2.hpp"

#include <memory>
#include <sstream>
#include <string>

namespace packing::rectangle {
namespace {

// The beam builds the skyline scheme's children one at a time, skips those its bound prunes
// before building them, and keeps a dominance history.
static_assert(treesearch::HasChildByCandidate<BranchingScheme> && treesearch::HasCandidateBound<BranchingScheme>
              && treesearch::HasNodeDominance<BranchingScheme> && treesearch::HasTreeExport<BranchingScheme>);

using BeamParameters = treesearch::IterativeBeamSearch2Parameters<BranchingScheme>;
using BeamOutput = treesearch::IterativeBeamSearch2Output<BranchingScheme>;
using PackingParameters = packing::Parameters<Instance, Solution, Output>;

constexpr std::int64_t kMaximumQueueSize = 100000000;
// Growth factors of the anytime runs; few runs get a slower-growing second run each.
constexpr double kGrowthFactor = 1.5;
constexpr double kSlowGrowthFactor = 1.33;
// Compared with the count after doubling: two guides and one direction make 2 * 2 = 4 runs and
// qualify, two guides and two directions would make 8 and do not.
constexpr std::size_t kFewRuns = 4;

std::vector<GuideId> default_guides(const Instance& instance)
{
    if (instance.objective() == Objective::Knapsack)
        return {4, 5};
    return {0, 1};
}

// The axes along which bins may be filled: those the objective or the unloading order fixes,
// both with a single bin type, otherwise a choice per bin.
std::vector<Direction> default_directions(const Instance& instance)
{
    // The objective is asked before the unloading order and wins: OpenDimensionX gives X even when
    // the unloading order is IncreasingY.
    switch (instance.objective()) {
    case Objective::OpenDimensionX:
        return {Direction::X};
    case Objective::OpenDimensionY:
        return {Direction::Y};
    case Objective::BinPackingWithLeftovers:
        if (instance.leftover_mode() == LeftoverMode::X)
            return {Direction::X};
        if (instance.leftover_mode() == LeftoverMode::Y)
            return {Direction::Y};
        // Another leftover mode fixes no axis, so the unloading order and the number of bin types
        // decide below.
        break;
    default:
        break;
    }
    switch (instance.unloading_constraint()) {
    case UnloadingConstraint::OnlyXMovements:
    case UnloadingConstraint::IncreasingX:
        return {Direction::X};
    case UnloadingConstraint::OnlyYMovements:
    case UnloadingConstraint::IncreasingY:
        return {Direction::Y};
    case UnloadingConstraint::None:
        break;
    }
    if (instance.number_of_bin_types() == 1)
        return {Direction::X, Direction::Y};
    return {Direction::Any};
}

// One beam search with the scheme it explores and where it reports.
struct Run {
    Run(const Instance& instance, const TreeSearchRun& run_plan, const BranchingScheme::Parameters& scheme_parameters)
        : plan(run_plan), scheme(instance, scheme_parameters)
    {
    }

    TreeSearchRun plan;
    BranchingScheme scheme;
    BeamParameters parameters;
    // "not-anytime-deterministic" only: the run's own output and formatter, merged in creation
    // order once every run has ended.
    std::unique_ptr<PackingParameters> own_parameters;
    std::unique_ptr<Output> own_output;
    // Declared after the parameters and the output it is built on: members are destroyed in
    // reverse order, so the formatter goes first.
    std::unique_ptr<AlgorithmFormatter> own_formatter;
};

// Labels a solution with the run that found it: guide 4 with a queue of 128 starts with "g 4" and
// ends with "q 128". The cast keeps the guide a number even if its type is a character-sized
// integer.
std::string run_comment(const TreeSearchRun& plan, std::int64_t queue_size)
{
    std::ostringstream comment;
    comment << "g " << static_cast<int>(plan.guide_id) << " d " << plan.direction << " q " << queue_size;
    return comment.str();
}

// Reports the run's best node; a pass that dropped nothing proves its best solution.
void report(const Instance& instance, Run& run, AlgorithmFormatter& formatter, const BeamOutput& output)
{
    const Solution solution = run.scheme.to_solution(output.solution_pool.best());
    formatter.update_solution(solution, run_comment(run.plan, output.maximum_size_of_the_queue));
    // A pass that dropped nodes may have missed something better, so it contributes its solution
    // but no bound.
    if (!output.search_complete)
        return;
    // Nothing was dropped and the best is still not feasible, which is taken as proof that no
    // solution exists. The return keeps such a solution from setting a bound below.
    if (!solution.feasible()) {
        formatter.update_infeasible();
        return;
    }
    // The proven best is its own bound: the bin count from below, the profit from above. For other
    // objectives only the solution is reported.
    if (instance.objective() == Objective::BinPacking)
        formatter.update_bin_packing_bound(solution.number_of_bins());
    else if (instance.objective() == Objective::Knapsack)
        formatter.update_knapsack_bound(solution.profit());
}

}  // namespace

// Lists the runs in the order in which they become jobs and, in the deterministic mode, are
// merged. An anytime knapsack limited to OnlyXMovements has guides 4 and 5 and direction X by
// default, so it gets four runs: both guides with 1.33, then both with 1.5.
std::vector<TreeSearchRun> tree_search_runs(const Instance& instance, const TreeSearchParameters& parameters)
{
    // A list given by the caller replaces the defaults entirely, and its length counts towards
    // kFewRuns in the same way.
    const std::vector<GuideId> guides = parameters.guides.empty() ? default_guides(instance) : parameters.guides;
    const std::vector<Direction> directions =
        parameters.directions.empty() ? default_directions(instance) : parameters.directions;
    std::vector<double> growth_factors = {kGrowthFactor};
    if (parameters.optimization_mode == OptimizationMode::Anytime && directions.size() * guides.size() * 2 <= kFewRuns)
        growth_factors = {kSlowGrowthFactor, kGrowthFactor};

    std::vector<TreeSearchRun> runs;
    for (const double growth_factor : growth_factors)
        for (const GuideId guide_id : guides)
            for (const Direction direction : directions)
                runs.push_back({growth_factor, guide_id, direction});
    return runs;
}

TreeSearchOutput tree_search(const Instance& instance, const TreeSearchParameters& parameters)
{
    TreeSearchOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    const bool deterministic = parameters.optimization_mode == OptimizationMode::NotAnytimeDeterministic;
    // Held by pointer so that a Run keeps its address while the vector grows; the jobs and
    // callbacks below store that address.
    std::vector<std::unique_ptr<Run>> runs;
    for (const TreeSearchRun& plan : tree_search_runs(instance, parameters)) {
        BranchingScheme::Parameters scheme_parameters;
        scheme_parameters.guide_id = plan.guide_id;
        scheme_parameters.direction = plan.direction;
        scheme_parameters.staircase = false;
        scheme_parameters.item_type_dominance_criterion = 0;
        scheme_parameters.group_guiding = 1;
        scheme_parameters.fixed_items = parameters.fixed_items;
        auto run = std::make_unique<Run>(instance, plan, scheme_parameters);

        BeamParameters& beam = run->parameters;
        beam.timer = parameters.timer;
        // Every beam watches the shared end flag through its own copy of the timer, so setting it
        // once asks all of them to stop.
        beam.timer.add_end_boolean(formatter.end_flag());
        beam.verbosity_level = 0;
        // One place is enough, since report reads only the best node.
        beam.maximum_size_of_the_solution_pool = 1;
        beam.growth_factor = plan.growth_factor;
        beam.minimum_size_of_the_queue = 1;
        beam.maximum_size_of_the_queue = kMaximumQueueSize;
        beam.maximum_number_of_nodes_expanded = -1;
        beam.global_history = false;
        // Called after the general queue limits above, so what it sets is final for the modes that
        // are not anytime.
        if (parameters.optimization_mode != OptimizationMode::Anytime)
            beam.limit_to_two_passes(parameters.not_anytime_tree_search_queue_size);
        if (!parameters.json_search_tree_path.empty())
            beam.json_search_tree_path = parameters.json_search_tree_path + "_guide_"
                                         + std::to_string(plan.guide_id) + "_d_"
                                         + std::to_string(static_cast<int>(plan.direction));

        // With a private output and formatter, a run's reports cannot mix with those of runs on
        // other threads.
        if (deterministic) {
            run->own_parameters = std::make_unique<PackingParameters>();
            run->own_parameters->timer = parameters.timer;
            run->own_parameters->verbosity_level = 0;
            run->own_output = std::make_unique<Output>(instance);
            run->own_formatter = std::make_unique<AlgorithmFormatter>(instance, *run->own_parameters, *run->own_output);
            // Added to the shared flag, not in place of it: the run can end through its own
            // formatter or be stopped from outside.
            beam.timer.add_end_boolean(run->own_formatter->end_flag());
        }
        runs.push_back(std::move(run));
    }

    ExceptionSlots slots;
    std::vector<AlgorithmJob> jobs;
    for (const std::unique_ptr<Run>& run : runs) {
        AlgorithmFormatter& reporting = deterministic ? *run->own_formatter : formatter;
        // The capture of reporting binds to the formatter it names, not to this loop's local
        // reference, so it stays valid when the job runs later. The Run is captured as a raw
        // pointer and remains owned by runs, which must outlive the jobs.
        run->parameters.new_solution_callback = [&instance, &reporting,
                                                 run = run.get()](const treesearch::Output<BranchingScheme>& beam) {
            // The callback receives the base output, but report needs the beam's queue size and
            // completeness flag; an output of another type would throw std::bad_cast.
            report(instance, *run, reporting, dynamic_cast<const BeamOutput&>(beam));
        };
        // A slot for each job keeps failures apart when several jobs throw at the same time.
        std::exception_ptr* slot = add_exception_slot(slots);
        jobs.push_back(guarded_job(slot, [run = run.get()]() {
            treesearch::iterative_beam_search_2(run->scheme, run->parameters);
        }));
    }
    JobRunnerHooks hooks;
    // Raises the flag that each beam's timer watches, which is how searches already under way are
    // told to stop.
    hooks.stop_started_jobs = [&formatter]() { formatter.set_end(); };
    // The second argument is false only for NotAnytimeSequential; the deterministic mode passes
    // true and relies on the separate outputs instead.
    run_algorithm_jobs(jobs, parameters.optimization_mode != OptimizationMode::NotAnytimeSequential, hooks);
    // Comes before the merge, so a failed run ends the call with its exception instead of a result
    // put together from the others.
    rethrow_latest_failure(slots);

    if (deterministic) {
        // Goes through the runs in creation order, whichever ended first, so equal solutions reach
        // the shared formatter in the same order each time.
        for (const std::unique_ptr<Run>& run : runs) {
            formatter.update_solution(run->own_output->solution_pool.best(),
                                      run->own_output->solution_pool.best_comment());
            formatter.update_bounds(*run->own_output);
        }
    }
    // The formatter writes into output, so it has to finish before output is returned.
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
