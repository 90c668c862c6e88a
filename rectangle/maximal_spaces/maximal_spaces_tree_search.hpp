#pragma once

#include "rectangle/instance/instance.hpp"
#include "rectangle/maximal_spaces/maximal_spaces_block_list_cache.hpp"
#include "rectangle/optimizer/output.hpp"
#include "rectangle/packing/optimization_mode.hpp"
#include "rectangle/packing/parameters.hpp"
#include "rectangle/solution/solution.hpp"

#include <cstdint>

namespace packing::rectangle {

class TreeSearchMaximalSpacesParameters : public packing::Parameters<Instance, Solution, Output> {
public:
    OptimizationMode optimization_mode = OptimizationMode::Anytime;
    // Outside the anytime mode: a pass of queue 1, then one of this size.
    std::int64_t queue_size = 1;
    // Where the blocks come from when an equal instance had them built already; not owned.
    BlockListCache* block_list_cache = nullptr;
};

class TreeSearchMaximalSpacesOutput : public Output {
public:
    using Output::Output;
};

// Packs one bin, of the type of the instance's first bin, with blocks of items by iterative
// beam search over the maximal-spaces scheme (Knapsack and Feasibility). Reports every new best
// greedy completion with the comment "n " and the number of nodes, and, once a pass explored
// the whole tree, the bound that proves. Runs the search on a thread of its own, except in the
// not-anytime-sequential mode; raises the search's exception after it ended.
TreeSearchMaximalSpacesOutput tree_search_maximal_spaces(const Instance& instance,
                                                         const TreeSearchMaximalSpacesParameters& parameters);

}  // namespace packing::rectangle
