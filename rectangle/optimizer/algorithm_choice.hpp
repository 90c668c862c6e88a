#pragma once

#include "rectangle/instance/direction.hpp"
#include "rectangle/instance/instance.hpp"
#include "rectangle/optimizer/optimize_parameters.hpp"

#include <cstdint>
#include <vector>

namespace packing::rectangle {

// Which algorithms an optimiser call runs as jobs.
struct AlgorithmSwitches {
    bool tree_search = false;
    bool tree_search_maximal_spaces = false;
    bool benders_decomposition = false;
    bool benders_decomposition_contiguity = false;
    bool sequential_single_knapsack = false;
    bool sequential_value_correction = false;
    bool dichotomic_search = false;
    bool column_generation = false;
    bool conservative_scales = false;
    bool bar_relaxation = false;

    bool operator==(const AlgorithmSwitches&) const = default;
};

struct AlgorithmChoice {
    AlgorithmSwitches switches;
    // Directions for the tree search when the choice computed them; empty otherwise.
    std::vector<Direction> tree_search_directions;
};

// Largest bin area over the mean item area, truncated toward zero into 32 bits (0 for an
// instance without bins or items).
std::int32_t estimated_items_per_bin(const Instance& instance);
// Mean number of copies per item type (0 without item types).
double mean_copies_per_item_type(const Instance& instance);

// The caller's switches with those that do not suit the objective removed and, when none of
// the suitable ones is on, the algorithms that suit the instance's shape added. Conservative
// scales join on small single-bin-type instances whose items may not turn.
AlgorithmChoice choose_algorithms(const Instance& instance, const OptimizeParameters& parameters);

}  // namespace packing::rectangle
