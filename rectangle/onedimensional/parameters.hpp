#pragma once

#include "rectangle/algorithms/column_generation_parameters.hpp"
#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/onedimensional/instance.hpp"
#include "rectangle/onedimensional/output.hpp"
#include "rectangle/onedimensional/solution.hpp"
#include "rectangle/opttools/parameters.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace packing::onedimensional {

// Identifies a guide of the one-dimensional tree search: the order in which a beam keeps its
// nodes (0 to 8).
using GuideId = std::int16_t;

// Parameters of every one-dimensional algorithm: the common settings and the new-solution
// callback. They add nothing to the report or to the JSON form.
using Parameters = packing::Parameters<Instance, Solution, Output>;

// Switches of the instance reduction: one for the whole reduction and one per rule. The
// optimiser copies its own timer into them.
class ReductionParameters : public opttools::Parameters {
public:
    bool enabled = true;
    bool reduce_negative_profit_item_types = true;
    bool merge_identical_item_types = true;
    bool fix_full_bin_item_types = true;
    bool fix_pairs = true;
    bool fix_dominant_bins = true;
    bool lengthen_items = true;
    // The fixing and lengthening rules measure bins by the length items can fill instead of
    // their length.
    bool use_attainable_bin_length = true;
    bool remove_dominated_bin_types = true;
};

// Parameters of the one-dimensional optimiser: how its algorithms run, which of them it runs,
// and the sizes of their searches.
class OptimizeParameters : public Parameters {
public:
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // Working-set limit in MiB; below 1 nothing watches the memory.
    std::int64_t memory_limit = 0;
    columngeneration::SolverName linear_programming_solver = columngeneration::SolverName::CLP;
    // Computes the dual feasible functions bound also above 100 items.
    bool use_dual_feasible_functions = false;
    // Algorithms forced on; with none of them on, the optimiser chooses.
    bool use_tree_search = false;
    bool use_sequential_single_knapsack = false;
    bool use_sequential_value_correction = false;
    bool use_dichotomic_search = false;
    bool use_column_generation = false;
    bool use_milp_assignment = false;
    // When not empty, the assignment model is written to this path followed by
    // "_milp_assignment.mps".
    std::string model_path;
    // Empty: the tree search chooses its guides by objective.
    std::vector<GuideId> tree_search_guides;
    // The algorithm choice: items per bin above which the bin-filling algorithms run, and the
    // factor of the copies per item type.
    std::int64_t items_per_bin_threshold = 16;
    std::int64_t copies_factor = 1;
    std::int64_t svc_subproblem_queue_size = 512;
    std::int64_t pricing_subproblem_queue_size = 512;
    // Queue size of the tree search outside the anytime mode; sub-problem runs receive their
    // queue size through it too.
    std::int64_t not_anytime_tree_search_queue_size = 4096;
    std::int64_t not_anytime_ssk_subproblem_queue_size = 4096;
    std::int64_t not_anytime_svc_number_of_iterations = 32;
    std::int64_t not_anytime_ds_subproblem_queue_size = 512;
    ReductionParameters reduction_parameters;
};

// Parameters of the one-dimensional column-generation heuristic.
using ColumnGenerationParameters = packing::ColumnGenerationParameters<Instance, Solution, Output>;

// Parameters of the one-dimensional tree search.
class TreeSearchParameters : public Parameters {
public:
    // Empty: guides 4 and 5 for Knapsack, 0 and 1 for BinPackingWithLeftovers, 0 and 2
    // otherwise. Given guides run in their order, repeats included.
    std::vector<GuideId> guide_ids;
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // Outside the anytime mode every beam search makes a pass of queue 1, then one of this size.
    std::int64_t not_anytime_queue_size = 1;
};

}  // namespace packing::onedimensional
