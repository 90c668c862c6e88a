#pragma once

#include "rectangle/columngeneration/solver_name.hpp"
#include "rectangle/opttools/parameters.hpp"

#include <cstdint>

namespace packing::rectangle {

// Settings of the instance reduction: a switch for the whole reduction and one per rule. The
// reduction stops early when the timer of the base says so. Nothing here is printed or
// serialised beyond the common parameters.
class ReductionParameters : public opttools::Parameters {
public:
    bool reduce = true;
    // Wide items along x and y, and the edge strips of a single bin.
    bool use_wide_items = true;
    bool use_large_items = true;
    bool use_bin_filling_items = true;
    bool use_bin_filling_pairs = true;
    bool use_identical_item_types = true;
    bool use_enlargement = true;
    bool use_negative_profits = true;
    bool use_dominated_item_types = true;
    bool use_dominated_bin_types = true;

    std::int64_t maximum_number_of_iterations = 999;
    // Tree-search queue size of the packing sub-problems that decide wide and large items.
    std::int64_t subproblem_queue_size = 32;
    // Handed to the packing sub-problems.
    columngeneration::SolverName linear_programming_solver_name = columngeneration::SolverName::CLP;
};

}  // namespace packing::rectangle
