/*
 * Runs the two tree searches as optimiser jobs and lists the engine's algorithms in one table.
 * Each of the two jobs copies the caller's settings into the search's own parameters, silences the
 * search, ties its timer to the formatter's end flag, and passes what the search reports on to the
 * formatter. The table is built on first use and handed out by reference.
 */
#include "rectangle/optimizer/algorithm_wrappers.hpp"

#include "rectangle/maximal_spaces/maximal_spaces_tree_search.hpp"
#include "rectangle/branching_scheme/tree_search.hpp"

namespace packing::rectangle {

void run_tree_search(const Instance& instance, const OptimizeParameters& parameters, AlgorithmFormatter& formatter)
{
    TreeSearchParameters tree_search_parameters;
    tree_search_parameters.verbosity_level = 0;
    tree_search_parameters.timer = parameters.timer;
    // Added to this job's copy of the timer, so the caller's timer is untouched. Through the flag
    // the search also stops when another job meets the bound.
    tree_search_parameters.timer.add_end_boolean(formatter.end_flag());
    tree_search_parameters.optimization_mode = parameters.optimization_mode;
    tree_search_parameters.guides = parameters.tree_search_guides;
    tree_search_parameters.directions = parameters.tree_search_directions;
    tree_search_parameters.not_anytime_tree_search_queue_size = parameters.not_anytime_tree_search_queue_size;
    tree_search_parameters.json_search_tree_path = parameters.json_search_tree_path;
    tree_search_parameters.fixed_items = parameters.fixed_items;
    tree_search_parameters.share_processor_as_one_job = parameters.tree_search_beside_other_jobs;
    // Holds the formatter by reference, so the formatter must live until the search has returned.
    // The prefix tells this job's rows from those of the other jobs in the shared table.
    tree_search_parameters.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "TS " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };
    tree_search(instance, tree_search_parameters);
}

void run_tree_search_maximal_spaces(const Instance& instance, const OptimizeParameters& parameters,
                                    AlgorithmFormatter& formatter)
{
    TreeSearchMaximalSpacesParameters search_parameters;
    search_parameters.verbosity_level = 0;
    search_parameters.timer = parameters.timer;
    search_parameters.timer.add_end_boolean(formatter.end_flag());
    search_parameters.optimization_mode = parameters.optimization_mode;
    search_parameters.queue_size = parameters.tree_search_maximal_spaces_queue_size;
    search_parameters.block_list_cache = parameters.block_list_cache;
    search_parameters.new_solution_callback = [&formatter](const Output& output) {
        formatter.update_solution(output.solution_pool.best(), "TSMS " + output.solution_pool.best_comment());
        formatter.update_bounds(output);
    };
    tree_search_maximal_spaces(instance, search_parameters);
}

const AlgorithmWrappers& engine_algorithm_wrappers()
{
    // Algorithms not linked into the engine yet keep an empty entry and are not started.
    static const AlgorithmWrappers wrappers = [] {
        // Filled inside the initialiser of a local static, which the language runs once even when
        // several threads arrive together; afterwards the table is const and can be read without a
        // lock.
        AlgorithmWrappers algorithms;
        algorithms.tree_search = run_tree_search;
        algorithms.tree_search_maximal_spaces = run_tree_search_maximal_spaces;
        algorithms.benders_decomposition = run_benders_decomposition;
        algorithms.benders_decomposition_contiguity = run_benders_decomposition_contiguity;
        // The function names do not line up with the entries: the one without a suffix is the
        // sequential single knapsack, and the one ending in _2 is the value correction over many
        // iterations. Swapping them would run each in the other's place.
        algorithms.sequential_single_knapsack = run_sequential_value_correction;
        algorithms.sequential_value_correction = run_sequential_value_correction_2;
        algorithms.dichotomic_search = run_dichotomic_search;
        algorithms.column_generation = run_column_generation;
        algorithms.conservative_scales = run_conservative_scales;
        algorithms.bar_relaxation = run_bar_relaxation;
        return algorithms;
    }();
    return wrappers;
}

}  // namespace packing::rectangle
