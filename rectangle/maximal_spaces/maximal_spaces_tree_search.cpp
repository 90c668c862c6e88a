/*
 * Sets up and runs one beam search and turns its results into reported solutions and bounds. The
 * usable lengths and blocks are built first and handed to the scheme; each new best node then goes
 * through the callback to report(), which writes to a formatter. That formatter is the
 * caller-facing one, or in the deterministic mode a private one whose final result is copied over
 * after the search has ended.
 */
#include "rectangle/maximal_spaces/maximal_spaces_tree_search.hpp"

#include "rectangle/optimizer/algorithm_formatter.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_blocks.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_branching_scheme.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_usable_lengths.hpp"
#include "rectangle/treesearch/iterative_beam_search.hpp"

#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace packing::rectangle {
namespace {

using Scheme = BranchingSchemeMaximalSpaces;
using BeamParameters = treesearch::IterativeBeamSearchParameters<Scheme>;
using BeamOutput = treesearch::IterativeBeamSearchOutput<Scheme>;
using PackingParameters = packing::Parameters<Instance, Solution, Output>;

// Stops the build here, with a short message, if the scheme no longer offers what the search
// needs.
static_assert(treesearch::NextChildScheme<Scheme> && treesearch::HasNodeDominance<Scheme>);

// Blocks per bin type: enough arrangements for the search, a bounded time to build them.
constexpr std::int32_t kMaximumNumberOfBlocks = 10000;
constexpr std::int64_t kMaximumQueueSize = 100000000;

// Reports the greedy completion of the search's best node; a search that explored its whole
// tree proves it: the instance infeasible when it is not feasible, else the knapsack bound.
void report(const Instance& instance, Scheme& scheme, AlgorithmFormatter& formatter, const BeamOutput& beam)
{
    const Solution solution = scheme.to_solution(beam.solution_pool.best());
    formatter.update_solution(solution, "n " + std::to_string(beam.number_of_nodes));
    // A search cut short proves nothing, so only its solution is reported.
    if (!beam.search_complete)
        return;
    if (!solution.feasible())
        formatter.update_infeasible();
    else if (instance.objective() == Objective::Knapsack)
        formatter.update_knapsack_bound(solution.profit());
}

}  // namespace

TreeSearchMaximalSpacesOutput tree_search_maximal_spaces(const Instance& instance,
                                                         const TreeSearchMaximalSpacesParameters& parameters)
{
    TreeSearchMaximalSpacesOutput output(instance);
    AlgorithmFormatter formatter(instance, parameters, output);
    formatter.start();
    formatter.print_header();

    BeamParameters beam;
    // Copies only the opttools base part. It comes before the end flag is added, so that the copy
    // cannot wipe the flag.
    static_cast<opttools::Parameters&>(beam) = parameters;
    beam.timer.add_end_boolean(formatter.end_flag());

    const UsableLengths usable_lengths = compute_usable_lengths(instance);
    // Building runs under the search's own timer, so its time counts against the same limit. The
    // shared pointer keeps the lists alive through the search, whether they come from the cache or
    // are built here.
    const std::shared_ptr<const std::vector<BlockList>> blocks =
        parameters.block_list_cache != nullptr
            ? parameters.block_list_cache->blocks(instance, kMaximumNumberOfBlocks, &beam.timer)
            : std::make_shared<const std::vector<BlockList>>(compute_blocks(instance, kMaximumNumberOfBlocks, &beam.timer));
    Scheme scheme(instance, *blocks, usable_lengths, Scheme::Weights{});

    // Starting at 1 and doubling, the queue can reach 67108864 after 26 steps; one more would pass
    // the maximum.
    beam.growth_factor = 2;
    beam.minimum_size_of_the_queue = 1;
    beam.maximum_size_of_the_queue = kMaximumQueueSize;
    beam.maximum_number_of_nodes = -1;
    beam.global_history = true;
    if (parameters.optimization_mode != OptimizationMode::Anytime)
        beam.limit_to_two_passes(parameters.queue_size);

    // "not-anytime-deterministic": the search reports to an output of its own, handed over
    // once it has ended.
    const bool deterministic = parameters.optimization_mode == OptimizationMode::NotAnytimeDeterministic;
    // Declared outside the branch because the callback and the final hand-over use them. The
    // formatter is built on the other two, so it comes last and is destroyed first.
    std::unique_ptr<PackingParameters> own_parameters;
    std::unique_ptr<Output> own_output;
    std::unique_ptr<AlgorithmFormatter> own_formatter;
    if (deterministic) {
        own_parameters = std::make_unique<PackingParameters>();
        // Only the base settings carry over; what packing::Parameters adds keeps its defaults.
        static_cast<opttools::Parameters&>(*own_parameters) = parameters;
        own_output = std::make_unique<Output>(instance);
        own_formatter = std::make_unique<AlgorithmFormatter>(instance, *own_parameters, *own_output);
        beam.timer.add_end_boolean(own_formatter->end_flag());
    }
    AlgorithmFormatter& reporting = deterministic ? *own_formatter : formatter;
    // Captures by reference, so it must not run after this function returns; joining the thread
    // below ensures that.
    beam.new_solution_callback = [&instance, &scheme, &reporting](const treesearch::Output<Scheme>& beam_output) {
        report(instance, scheme, reporting, dynamic_cast<const BeamOutput&>(beam_output));
    };

    // An exception that leaves a thread's function ends the program, so search() stores it here
    // and the calling thread rethrows it.
    std::exception_ptr failure;
    const auto search = [&instance, &scheme, &beam, &reporting, &failure]() {
        try {
            const BeamOutput beam_output = treesearch::iterative_beam_search(scheme, beam);
            // A search stopped before its first child (the blocks took the time) still answers
            // with the greedy completion of the empty bin.
            if (beam_output.solution_pool.best()->number_of_blocks == 0 && !beam_output.search_complete)
                report(instance, scheme, reporting, beam_output);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (parameters.optimization_mode == OptimizationMode::NotAnytimeSequential) {
        search();
    } else {
        // The join makes the caller wait, and makes the thread's writes to failure and the outputs
        // visible here without a lock.
        std::thread thread(search);
        thread.join();
    }
    if (failure)
        std::rethrow_exception(failure);

    // Hands over one final solution with its comment, then the bounds, however many improvements
    // the search found on the way.
    if (deterministic) {
        formatter.update_solution(own_output->solution_pool.best(), own_output->solution_pool.best_comment());
        formatter.update_bounds(*own_output);
    }
    formatter.end();
    return output;
}

}  // namespace packing::rectangle
