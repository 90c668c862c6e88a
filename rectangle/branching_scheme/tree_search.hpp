#pragma once

#include "rectangle/instance/direction.hpp"
#include "rectangle/branching_scheme/guide_id.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>
#include <vector>

namespace packing::rectangle {

class TreeSearchParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    // Empty: guides 4 and 5 for Knapsack, 0 and 1 otherwise.
    std::vector<GuideId> guides;
    // Empty: chosen from the objective, the unloading constraint and the bin types.
    std::vector<Direction> directions;
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // Outside the anytime mode every run makes a pass of queue 1, then one of this size.
    std::int64_t not_anytime_tree_search_queue_size = 1;
    // Items placed in advance, passed to every branching scheme; not owned.
    const Solution* fixed_items = nullptr;
    // The runs side by side take together the processor share of one algorithm job: set when
    // other algorithms run beside the tree search.
    bool share_processor_as_one_job = false;
};

class TreeSearchOutput : public Output {
public:
    using Output::Output;
};

// One beam search of a tree search: its growth factor, guide and direction.
struct TreeSearchRun {
    double growth_factor = 1.5;
    GuideId guide_id = 0;
    Direction direction = Direction::X;

    bool operator==(const TreeSearchRun&) const = default;
};

// The runs of a tree search in creation order: per growth factor, per guide, per direction.
std::vector<TreeSearchRun> tree_search_runs(const Instance& instance, const TreeSearchParameters& parameters);

// Runs one iterative beam search over the skyline branching scheme per run, side by side
// (one after another in the not-anytime-sequential mode), and reports every improving solution
// and every proven bound. Raises the exception of the failed run created last once all runs
// have ended.
TreeSearchOutput tree_search(const Instance& instance, const TreeSearchParameters& parameters);

}  // namespace packing::rectangle
