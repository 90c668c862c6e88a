#pragma once

#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/instance/direction.hpp"
#include "rectangle/branching_scheme/guide_id.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_block_list_cache.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/reduction/reduction_parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <vector>

namespace packing::rectangle {

// Settings of `optimize`: how to run, which algorithms to run (all off: the optimiser chooses
// from the instance), and the sizes and iteration limits of the algorithms it runs. Nothing
// here is printed or serialised beyond the common parameters.
class OptimizeParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    // "not-anytime-sequential" runs the jobs one after another on the calling thread.
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // MiB of working set at which the memory watchdog stops the search; 0: no watchdog.
    std::int64_t memory_limit = 0;
    // Items already placed, handed unchanged to the tree search; not owned.
    const Solution* fixed_items = nullptr;
    // The instance is reduced first unless `reduction_parameters.reduce` is off; its timer and
    // solver name are taken from these parameters.
    ReductionParameters reduction_parameters;
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;

    // Blocks of the maximal-spaces searches built once per equal instance; not owned. Set by a
    // meta-algorithm for the one-bin knapsacks it solves again and again, and passed on to the
    // reduced instance's call.
    BlockListCache* block_list_cache = nullptr;

    // A greedy skyline packing is reported before any bound or search, so that a run stopped by
    // its time limit still answers a packing (the engine program's top-level run).
    bool greedy_packing_first = false;

    bool dual_feasible_functions_on_large_instances = false;
    bool conservative_scales_on_large_instances = false;

    bool use_bar_relaxation = false;
    bool use_tree_search = false;
    bool use_tree_search_maximal_spaces = false;
    bool use_sequential_single_knapsack = false;
    bool use_sequential_value_correction = false;
    bool use_dichotomic_search = false;
    bool use_column_generation = false;
    bool use_benders_decomposition = false;
    bool use_benders_decomposition_contiguity = false;

    std::vector<GuideId> tree_search_guides;
    // Set by `optimize` for its tree-search job when other jobs run beside it: the search's
    // runs then take together the processor share of one job.
    bool tree_search_beside_other_jobs = false;
    // Replaced for the tree-search job by the directions of the automatic choice, if any.
    std::vector<Direction> tree_search_directions;

    // Thresholds of the automatic choice.
    std::int64_t many_items_per_bin_threshold = 16;
    std::int64_t direction_ratio_threshold = 4;
    std::int64_t copies_per_bin_factor = 1;

    // Queue sizes and iteration limits of the algorithms and of their sub-problem runs.
    std::int64_t sequential_value_correction_subproblem_queue_size = 128;
    std::int64_t sequential_value_correction_subproblem_maximal_spaces_queue_size = 16;
    std::int64_t column_generation_subproblem_queue_size = 128;
    std::int64_t column_generation_subproblem_maximal_spaces_queue_size = 16;
    std::int64_t not_anytime_tree_search_queue_size = 2048;
    std::int64_t tree_search_maximal_spaces_queue_size = 16;
    std::int64_t not_anytime_sequential_single_knapsack_queue_size = 2048;
    std::int64_t not_anytime_sequential_single_knapsack_maximal_spaces_queue_size = 64;
    std::int64_t not_anytime_sequential_value_correction_iterations = 32;
    std::int64_t not_anytime_benders_decomposition_iterations = 32;
    std::int64_t not_anytime_benders_decomposition_contiguity_iterations = 32;
    std::int64_t not_anytime_dichotomic_search_queue_size = 128;
};

}  // namespace packing::rectangle
